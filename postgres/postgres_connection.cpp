#include "postgres_connection.h"

#include "libpq_engine.h"

#include "common/run_failure.h"
#include "common/run_settings.h"
#include "host/action_item.h"

#include <QByteArray>

QString libpqText(const char* text)
{
    // The reader's connections talk UTF-8; connection errors before that are
    // ASCII in practice, so UTF-8 reads both.
    return QString::fromUtf8(text ? text : "");
}

QString resultText(const PGconn* conn, const PGresult* result)
{
    // Without a result (out of memory, a lost connection, a statement libpq
    // refused to send) the reason is the connection's.
    const char* text = result ? pq.PQresultErrorMessage(result) : nullptr;
    if (!text || !*text)
        text = conn ? pq.PQerrorMessage(conn) : nullptr;
    return libpqText(text);
}

namespace {

QByteArray settingBytes(RunSettings& settings, const QString& value, bool trim)
{
    QByteArray bytes = settings.text(value).toUtf8();
    return trim ? bytes.trimmed() : bytes;
}

// options: null for the writer, which neither trims nor sends options.
[[nodiscard]] bool openConnection(ActionItem* action, RunSettings& settings, const PostgresLogin& login,
                                  const QString* options, PgConnection* conn)
{
    const bool reader = options != nullptr;
    const QByteArray password = reader ? settings.secret(login.password).toUtf8().trimmed()
                                       : settings.secret(login.password).toUtf8();
    const QByteArray user = settingBytes(settings, login.login, reader);
    const QByteArray db = settingBytes(settings, login.db, reader);
    const QByteArray optionBytes = reader ? settingBytes(settings, *options, true) : QByteArray();
    const QByteArray port = settingBytes(settings, login.port, reader);
    const QByteArray host = settingBytes(settings, login.host, reader);
    if (settings.refused())
        return false;

    // The database setting may hold connection settings (key=value pairs or
    // a postgresql:// URI), read as libpq reads a database name handed to it
    // alone: it comes first, so that every other setting that is not empty
    // wins over what it says. Only the database is ever read as settings:
    // the others are each their own keyword, so that no text of theirs can
    // become another keyword.
    const char* const keywords[] = {"dbname", "host", "port", "user", "password", "options", nullptr};
    const char* const values[] = {db.constData(), host.constData(), port.constData(), user.constData(),
                                  password.constData(), optionBytes.constData(), nullptr};
    conn->reset(pq.PQconnectdbParams(keywords, values, 1));
    if (!*conn) {
        failRun(action, QStringLiteral("Connection to database failed: %1").arg(QStringLiteral("out of memory")));
        return false;
    }
    if (pq.PQstatus(conn->get()) != libpq::CONNECTION_OK) {
        failRun(action,
                QStringLiteral("Connection to database failed: %1").arg(libpqText(pq.PQerrorMessage(conn->get()))));
        return false;
    }
    // Both actions send UTF-8, whatever the environment (PGCLIENTENCODING) or
    // the role's settings ask for: in another client encoding, text would be
    // stored wrongly and quoting could be misread.
    if (pq.PQsetClientEncoding(conn->get(), "UTF8") != 0) {
        failRun(action, QStringLiteral("Connection to database error: unable to set utf8 encoding"));
        return false;
    }
    return true;
}

} // namespace

bool connectReader(ActionItem* action, RunSettings& settings, const PostgresLogin& login, const QString& options,
                   PgConnection* conn)
{
    return openConnection(action, settings, login, &options, conn);
}

bool connectWriter(ActionItem* action, RunSettings& settings, const PostgresLogin& login, PgConnection* conn)
{
    return openConnection(action, settings, login, nullptr, conn);
}

void sendCancelRequest(PGcancel* cancel)
{
    if (!cancel)
        return;
    char error[256];
    pq.PQcancel(cancel, error, int(sizeof error));
}

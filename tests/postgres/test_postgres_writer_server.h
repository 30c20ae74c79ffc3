// What the writer tests share: a role of their own on the test server whose
// statements the server logs, the statements read back from the server's log,
// and writers made from document text.
#pragma once

#include "pg_test_server.h"

#include "postgres/writer/postgres_writer.h"
#include "support/action_harness.h"
#include "support/qt_printers.h"

#include <QFile>
#include <QRegularExpression>
#include <QUuid>
#include <memory>

namespace pgwtest {

inline QString adminSql(const QString& sql)
{
    const pgtest::Server& s = pgtest::server();
    return s.psqlAs(s.value("PG_ADMIN_USER"), s.value("PG_ADMIN_PASSWORD"), s.db(), sql);
}

// A login role with a schema of its own (first on its search path) whose
// statements the server logs: one per test program, so parallel programs
// never see each other's statements.
struct Role {
    QString name;
    QString password;

    QString sql(const QString& text, bool* ok = nullptr) const
    {
        return pgtest::server().psqlAs(name, password, pgtest::server().db(), text, ok);
    }
};

inline const Role& role(const QString& name)
{
    static Role r = [&name] {
        Role made;
        made.name = name;
        made.password = QUuid::createUuid().toString(QUuid::Id128);
        adminSql(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE; DROP ROLE IF EXISTS %1; "
                                "CREATE ROLE %1 LOGIN PASSWORD '%2'; CREATE SCHEMA %1 AUTHORIZATION %1; "
                                "ALTER ROLE %1 SET log_statement = 'all'")
                     .arg(made.name, made.password));
        return made;
    }();
    return r;
}

// The server's log (stderr of the server, one entry per message; statements
// may span lines).
class ServerLog {
public:
    ServerLog() { mark(); }
    // Forget what was logged so far.
    void mark() { offset = QFile(path()).size(); }

    // Statements logged since the mark by sessions with statement logging (the
    // texts of "statement: " and "execute <unnamed>: " entries, and of the
    // keyed blocks' statement).
    QStringList statements() const
    {
        QFile f(path());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        f.seek(offset);
        const QString text = QString::fromUtf8(f.readAll());
        static const QRegularExpression entryStart(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d [^\\[]*\\[\\d+\\] "),
                                                   QRegularExpression::MultilineOption);
        QStringList result;
        QRegularExpressionMatchIterator it = entryStart.globalMatch(text);
        QVector<QPair<int, int>> entries; // start of the message, end of the entry
        int previous = -1;
        while (it.hasNext()) {
            QRegularExpressionMatch m = it.next();
            if (previous >= 0)
                entries.last().second = m.capturedStart();
            entries.append({m.capturedEnd(), text.size()});
            previous = m.capturedStart();
        }
        for (const auto& e : entries) {
            QString message = text.mid(e.first, e.second - e.first);
            if (message.endsWith('\n'))
                message.chop(1);
            // The log puts a tab after every line break inside a message.
            message.replace(QLatin1String("\n\t"), QLatin1String("\n"));
            for (const char* lead : {"LOG:  statement: ", "LOG:  execute <unnamed>: ", "LOG:  execute dravik_keyed: "})
                if (message.startsWith(QLatin1String(lead)))
                    result.append(message.mid(int(strlen(lead))));
        }
        return result;
    }

private:
    static QString path() { return pgtest::server().value("PG_DIR") + "/server.log"; }
    qint64 offset = 0;
};

// A writer of the role from the attributes and column lists of a document.
inline std::unique_ptr<PostgresWriter> makeWriter(const Role& r, GlobalParameters* params, const QString& attributes,
                                                  const QStringList& keys = {}, const QStringList& updates = {})
{
    const QString document = QStringLiteral("<upsertPostgre version='2.46' %1/>").arg(attributes);
    QString error;
    XMLNode node = XMLNode::parseString(document, &error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    auto w = std::make_unique<PostgresWriter>(node, params);
    const pgtest::Server& s = pgtest::server();
    w->host = s.host();
    w->port = s.port();
    w->db = s.db();
    w->login = r.name;
    w->password = r.password;
    w->keyCols = keys;
    w->updateCols = updates;
    return w;
}

// The status column of the rows of a run, as texts.
inline QStringList statuses(const harness::RunResult& result, const QString& column = "Postgre_Status_1")
{
    QStringList list;
    int c = result.column(column);
    for (const harness::Row& row : result.rows)
        list.append(c >= 0 ? row[c].text : QStringLiteral("<no status column>"));
    return list;
}

} // namespace pgwtest

// Postgres and upsertPostgre while their server is down, stops, restarts or
// ends the session in the middle of a run, on a server of this program's own:
// one clear message, no hang, no crash, and every row a writer passed on as
// "OK" stored.
#include "postgres/reader/postgres_reader.h"
#include "postgres/writer/postgres_writer.h"

#include "support/action_harness.h"
#include "support/qt_printers.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <unistd.h>

using namespace harness;

namespace {

// A server started for this program alone, so that it may be stopped and
// restarted. It runs as "nobody" when the tests run as root, as
// scripts/pg-start.sh starts it.
class PrivateServer {
public:
    PrivateServer()
    {
        info = dir.filePath("server.env");
        QProcess p;
        p.start("bash", {DRAVIK_SOURCE_DIR "/scripts/pg-start.sh", info});
        p.waitForFinished(180000);
        if (p.exitCode() != 0) {
            error = "pg-start.sh failed: " + QString::fromUtf8(p.readAllStandardError());
            return;
        }
        QFile f(info);
        f.open(QIODevice::ReadOnly);
        QTextStream in(&f);
        while (!in.atEnd()) {
            const QString line = in.readLine();
            const int eq = line.indexOf('=');
            if (eq > 0)
                values.insert(line.left(eq), line.mid(eq + 1));
        }
    }
    ~PrivateServer()
    {
        QProcess p;
        p.start("bash", {DRAVIK_SOURCE_DIR "/scripts/pg-stop.sh", info});
        p.waitForFinished(120000);
    }

    QString value(const char* key) const { return values.value(key); }

    // pg_ctl with the arguments, as the server's own user.
    bool control(const QStringList& arguments) const
    {
        QStringList command;
        if (::geteuid() == 0)
            command << "setpriv" << "--reuid=nobody" << "--regid=nogroup" << "--clear-groups" << "--";
        command << value("PG_BIN") + "/pg_ctl" << "-D" << value("PG_DIR") + "/data" << "-w" << "-t" << "60";
        command << arguments;
        QProcess p;
        p.start(command.takeFirst(), command);
        p.waitForFinished(90000);
        return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
    bool stop() const { return control({"-m", "fast", "stop"}); }
    bool start() const
    {
        return control({"-l", value("PG_DIR") + "/server.log", "-o",
                        "-c listen_addresses=127.0.0.1 -c port=" + value("PGPORT") + " -c unix_socket_directories="
                            + value("PG_DIR") + " -c fsync=off -c synchronous_commit=off -c max_connections=60",
                        "start"});
    }
    bool restart() const { return control({"-m", "fast", "restart"}); }
    bool running() const { return control({"status"}); }

    // psql as the test role; stdout without headers.
    QString psql(const QString& sql) const
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PGPASSWORD", value("PGPASSWORD"));
        p.setProcessEnvironment(env);
        p.start(value("PG_BIN") + "/psql", {"-X", "-q", "-A", "-t", "-v", "ON_ERROR_STOP=1", "-h", "127.0.0.1", "-p",
                                            value("PGPORT"), "-U", value("PGUSER"), "-d", value("PGDATABASE"), "-c",
                                            sql});
        p.waitForFinished(60000);
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString() << sql.toStdString();
        QString out = QString::fromUtf8(p.readAllStandardOutput());
        if (out.endsWith('\n'))
            out.chop(1);
        return out;
    }

    QTemporaryDir dir;
    QString info;
    QString error;
    QHash<QString, QString> values;
};

PrivateServer* server = nullptr;

// What is done to the server in the middle of a run.
enum class Fault { Stop, Restart, EndSession };

const char* faultName(Fault f)
{
    return f == Fault::Stop ? "stopped" : f == Fault::Restart ? "restarted" : "session ended";
}

void inflict(Fault f)
{
    switch (f) {
    case Fault::Stop:
        EXPECT_TRUE(server->stop());
        break;
    case Fault::Restart:
        EXPECT_TRUE(server->restart());
        break;
    case Fault::EndSession:
        server->psql("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE usename = current_user "
                     "AND pid <> pg_backend_pid()");
        break;
    }
}

// Up again for the next case.
void recover()
{
    if (!server->running())
        ASSERT_TRUE(server->start());
}

template <class Action>
void connect(Action& a)
{
    a.host = "127.0.0.1";
    a.port = server->value("PGPORT");
    a.db = server->value("PGDATABASE");
    a.login = server->value("PGUSER");
    a.password = server->value("PGPASSWORD");
}

std::unique_ptr<PostgresReader> reader(GlobalParameters* params, const QString& sql, int operation)
{
    auto r = std::make_unique<PostgresReader>(XMLNode::emptyNode(), params);
    connect(*r);
    r->sql = sql;
    r->operation = operation;
    return r;
}

std::unique_ptr<PostgresWriter> writer(GlobalParameters* params, int operation, int block)
{
    QString error;
    XMLNode node = XMLNode::parseString(
        QString("<upsertPostgre version='2.46' table='f' operation='%1' rowSetBufferSize='%2'/>").arg(operation).arg(block),
        &error);
    EXPECT_TRUE(error.isEmpty());
    auto w = std::make_unique<PostgresWriter>(node, params);
    connect(*w);
    w->keyCols = QStringList{"id"};
    return w;
}

QVector<Row> numberedRows(int n)
{
    QVector<Row> rows;
    for (int i = 1; i <= n; ++i)
        rows.append({integer(uint32_t(i)), text(QString("row %1").arg(i))});
    return rows;
}

QString levelTexts(const RunResult& r)
{
    QString all;
    for (const LogLine& l : r.log)
        all += QString::number(l.level) + ": " + l.text + "\n";
    return all;
}

// A message a user can act on: the server went away.
bool namesTheLostServer(const QString& message)
{
    return message.contains("terminat") || message.contains("server closed the connection")
           || message.contains("no connection") || message.contains("shutdown") || message.contains("Connection refused")
           || message.contains("connection to server");
}

// The run failed without a crash, with one message a user can act on: the
// server went away.
void expectOneFailureNamingTheLostServer(const RunResult& result)
{
    EXPECT_TRUE(result.trap.isEmpty()) << result.trap.toStdString();
    EXPECT_TRUE(result.hasError);
    EXPECT_EQ(result.runStatus, GlobalParameters::Failed);
    ASSERT_EQ(result.logTexts(1).size(), 1) << levelTexts(result).toStdString();
    EXPECT_TRUE(namesTheLostServer(result.logTexts(1)[0])) << levelTexts(result).toStdString();
}

// The writer families: COPY, prepared single rows, prepared blocks, text batches.
struct Family {
    const char* name;
    int operation;
    int block;
};
const Family kFamilies[] = {{"COPY", 0, 100}, {"prepared rows", 2, 1}, {"prepared blocks", 2, 50}, {"text batches", 3, 50}};

class PostgresFaultRuns : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server = new PrivateServer; }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(server->error.isEmpty()) << server->error.toStdString();
        recover();
    }
};

} // namespace

// Nothing listens: every action fails at once with the connection's message.
TEST_F(PostgresFaultRuns, EveryActionFailsClearlyWhileTheServerIsDown)
{
    ASSERT_TRUE(server->stop());
    const struct {
        const char* guards;
        int readerOperation; // -1: the writer of the family
        const Family* family;
    } cases[] = {
        {"whole-result reader", 0, nullptr},
        {"row-by-row reader", 1, nullptr},
        {"dynamic reader", 2, nullptr},
        {"COPY writer", -1, &kFamilies[0]},
        {"prepared rows writer", -1, &kFamilies[1]},
        {"prepared blocks writer", -1, &kFamilies[2]},
        {"text batches writer", -1, &kFamilies[3]},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.guards);
        ActionHarness h;
        std::unique_ptr<ActionItem> action;
        if (c.family) {
            h.setInput({integerColumn("id"), textColumn("name")}, numberedRows(10));
            action = writer(&h.params, c.family->operation, c.family->block);
        } else {
            h.setInput({textColumn("sql")}, {{text("SELECT 1")}});
            action = reader(&h.params, "SELECT 1 AS one", c.readerOperation);
        }
        QElapsedTimer t;
        t.start();
        const RunResult result = h.run(action.get());
        EXPECT_LT(t.elapsed(), 15000);
        expectOneFailureNamingTheLostServer(result);
        EXPECT_EQ(result.rows.size(), 0);
    }
}

// The writer in each family loses its server after 230 rows: the run fails
// with one message and ends; the rows passed on as "OK" are in the table.
TEST_F(PostgresFaultRuns, WriterInEveryFamilyWhenTheServerGoesAway)
{
    for (Fault fault : {Fault::Stop, Fault::Restart, Fault::EndSession}) {
        for (const Family& f : kFamilies) {
            SCOPED_TRACE(QString("%1, server %2").arg(f.name, faultName(fault)).toStdString());
            recover();
            server->psql("DROP TABLE IF EXISTS f; CREATE TABLE f (id int PRIMARY KEY, name text)");
            ActionHarness h;
            h.setInput({integerColumn("id"), textColumn("name")}, numberedRows(3000));
            auto w = writer(&h.params, f.operation, f.block);
            bool done = false;
            const RunOptions options = onceAfterRows(230, [&] { inflict(fault); }, &done);
            QElapsedTimer t;
            t.start();
            const RunResult result = h.run(w.get(), options);
            EXPECT_LT(t.elapsed(), 60000);
            EXPECT_TRUE(done);
            expectOneFailureNamingTheLostServer(result);
            EXPECT_LT(result.rows.size(), 3000);
            QStringList ok;
            const int status = result.columnNames.size() - 1;
            for (const Row& row : result.rows)
                if (row[status].text == "OK")
                    ok.append(QString::number(row[0].integer));
            EXPECT_GE(ok.size(), 230);
            recover();
            EXPECT_EQ(server->psql("SELECT string_agg(id::text, ',' ORDER BY id) FROM f WHERE id IN (" + ok.join(",")
                                   + ")"),
                      ok.join(","));
        }
    }
}

// The reader streams a large result row by row (operation 1) and loses its
// server half way: the run fails with one message, the rows before are
// passed on, no more.
TEST_F(PostgresFaultRuns, RowByRowReaderWhenTheServerGoesAway)
{
    for (Fault fault : {Fault::Stop, Fault::Restart, Fault::EndSession}) {
        SCOPED_TRACE(faultName(fault));
        recover();
        ActionHarness h;
        auto r = reader(&h.params, "SELECT g AS n, repeat('x', 200) AS pad FROM generate_series(1, 3000000) g", 1);
        bool done = false;
        const RunOptions options = onceAfterRows(1000, [&] { inflict(fault); }, &done);
        QElapsedTimer t;
        t.start();
        const RunResult result = h.run(r.get(), options);
        EXPECT_LT(t.elapsed(), 120000);
        EXPECT_TRUE(done);
        expectOneFailureNamingTheLostServer(result);
        EXPECT_LT(result.rows.size(), 3000000);
        for (int i = 0; i < result.rows.size(); i += 997)
            ASSERT_EQ(result.rows[i][0].text, QString::number(i + 1));
    }
}

// The whole-result reader (operation 0) loses its server while the server
// still works on the query: the run fails with one message and no rows.
TEST_F(PostgresFaultRuns, WholeResultReaderWhenTheServerGoesAwayDuringTheQuery)
{
    for (Fault fault : {Fault::Stop, Fault::Restart, Fault::EndSession}) {
        SCOPED_TRACE(faultName(fault));
        recover();
        ActionHarness h;
        auto r = reader(&h.params, "SELECT g AS n FROM pg_sleep(3), generate_series(1, 10) g", 0);
        std::thread fault_thread([fault] {
            QThread::msleep(800);
            inflict(fault);
        });
        QElapsedTimer t;
        t.start();
        const RunResult result = h.run(r.get());
        fault_thread.join();
        EXPECT_LT(t.elapsed(), 60000);
        expectOneFailureNamingTheLostServer(result);
        EXPECT_EQ(result.rows.size(), 0);
    }
}

// The dynamic reader runs one statement per input row: after the server went
// away every further row is passed on with a failure status and the failure
// is logged; the rows before it keep theirs, nothing hangs.
TEST_F(PostgresFaultRuns, DynamicReaderWhenTheServerGoesAway)
{
    for (Fault fault : {Fault::Stop, Fault::Restart, Fault::EndSession}) {
        SCOPED_TRACE(faultName(fault));
        recover();
        ActionHarness h;
        QVector<Row> statements;
        for (int i = 0; i < 20; ++i)
            statements.append({text(QString("SELECT %1").arg(i))});
        h.setInput({textColumn("sql")}, statements);
        auto r = reader(&h.params, QString(), 2);
        bool done = false;
        const RunOptions options = onceAfterRows(5, [&] { inflict(fault); }, &done);
        const RunResult result = h.run(r.get(), options);
        EXPECT_TRUE(done);
        EXPECT_TRUE(result.trap.isEmpty()) << result.trap.toStdString();
        ASSERT_EQ(result.rows.size(), 20);
        const int status = result.column("_PostgresStatus");
        ASSERT_GE(status, 0);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(result.rows[i][status].integer, 2u) << i;
        // The first statement after it fails on the server's message, the
        // later ones get no result at all (999).
        EXPECT_EQ(result.rows[5][status].integer, 7u);
        for (int i = 6; i < 20; ++i)
            EXPECT_EQ(result.rows[i][status].integer, 999u) << i;
        ASSERT_FALSE(result.logTexts(1).isEmpty());
        EXPECT_TRUE(namesTheLostServer(result.logTexts(1)[0])) << levelTexts(result).toStdString();
    }
}

// An unknown variable in any setting a run expands, for every action of the
// plug-in: the run fails with the one message that names it, and nothing
// reaches a server, the OCI stand-in's database or the file system; no
// message quotes any part of a password.
#include "clickhouse/scripted_server.h"
#include "oracle/oci_test_db.h"
#include "postgres/test_postgres_writer_server.h"

#include "clickhouse/reader/clickhouse_reader.h"
#include "clickhouse/writer/clickhouse_writer.h"
#include "cobol/cobol_reader.h"
#include "plugin/action_registry.h"
#include "postgres/reader/postgres_reader.h"
#include "support/action_harness.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <sys/inotify.h>
#include <unistd.h>

using namespace harness;

namespace {

// Runs the registered actions against prepared targets and compares what each target has seen. A
// Stage carries an action, its input rows, a trace counter and the target's objects through a run:
// the stage function of ActionCases fills it, an optional Spoil then damages one setting, and the
// harness runs the action. An unspoiled run comes first and has to leave a trace, since a count of
// zero after the spoiled runs would prove nothing otherwise. Counting must begin after the target
// is prepared, or the preparation itself would count as a trace. Two further tests look at what an
// Oracle run leaves behind after such a failure.
const QString kUnknown = QStringLiteral("${DRAVIK_NO_SUCH_VARIABLE}");
// A password holding an unknown variable; no message may show a piece of it.
const QString kBadPassword = QStringLiteral("Secr${3tPart}");
// The password is split at the variable's marks, so a message that quotes just the text before the
// variable, or just the variable's name, is caught as well as one that quotes the whole.
const QStringList kBadPasswordPieces{QStringLiteral("Secr"), QStringLiteral("3tPart")};

// Files opened in a folder since the watch began.
class OpenWatch {
public:
    // The folder must exist, and its test files must be written, before this runs: inotify reports
    // what happens after the watch is added, and writing a file opens it too.
    explicit OpenWatch(const QString& folder)
    {
        // Without IN_NONBLOCK the read in opens() would wait for an event, and after a spoiled run
        // there should be none to wait for.
        fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        EXPECT_GE(fd, 0);
        // The watch covers the folder and the files directly in it, not the content of subfolders.
        // IN_OPEN reports an open even when nothing is then read or written.
        EXPECT_GE(inotify_add_watch(fd, QFile::encodeName(folder).constData(), IN_OPEN), 0);
    }
    ~OpenWatch() { ::close(fd); }
    // Drains the events queued so far and adds them to count, so the result is the total since the
    // watch began and a second call does not lose what the first one read.
    int opens()
    {
        // The bytes are read in place as inotify_event, hence the alignment. The size leaves ample
        // room for an event with the longest file name; read fails when not even one event fits.
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            // An empty queue makes the non-blocking read return -1, which is the normal way out of
            // the loop.
            if (n <= 0)
                return count;
            // One read can deliver several events of different lengths. The name follows the
            // header and len is its padded size, so an event with a 16-byte header and a len of 16
            // moves at by 32.
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                ++count;
                at += ssize_t(sizeof(inotify_event) + e->len);
            }
        }
    }

private:
    int fd = -1;
    int count = 0;
};

// PostgreSQL's log since the mark: statements of the logging role and every
// entry that mentions one of the words (a login refused for a user or a
// database named after the unknown variable).
class PgLogMark {
public:
    // The size of the log at this moment is the mark. Statements that prepare the role or its
    // table have to be issued before the object is made, or they count as traces of the run.
    PgLogMark() : offset(QFile(path()).size()) {}
    int traces() const
    {
        QFile f(path());
        // An unreadable log gives -1, which fails both the check for more than 0 and the check for
        // exactly 0. Returning 0 here would let the spoiled runs pass without having been looked
        // at.
        if (!f.open(QIODevice::ReadOnly))
            return -1;
        // Starting at the mark leaves out what earlier cases wrote, which may hold the same words.
        f.seek(offset);
        const QString text = QString::fromUtf8(f.readAll());
        // An entry can be counted twice, as a statement and again for a word in it. That does no
        // harm because the callers compare the sum with zero and not with an exact number.
        int n = statements.statements().size();
        for (const QString& word : {QStringLiteral("DRAVIK_NO_SUCH_VARIABLE"), QStringLiteral("3tPart")})
            n += text.count(word);
        return n;
    }

private:
    static QString path() { return pgtest::server().value("PG_DIR") + "/server.log"; }
    qint64 offset;
    pgwtest::ServerLog statements;
};

// One action ready to reach its target, and what the target has seen of it.
struct Stage {
    std::unique_ptr<ActionItem> action;
    QVector<Column> columns;
    QVector<Row> rows;
    // What reached the server, the stand-in's database or the folder.
    std::function<int()> traces;
    // The working password of the action, never to be shown.
    QString password;
    // The traces function holds the same pointer, so the target outlives the run and can still be
    // asked afterwards. The type is void because the kinds of target have no common base.
    std::shared_ptr<void> keep; // the target's test objects
};

// Puts an unknown variable into one setting of a staged action.
using Spoil = std::function<void(Stage&)>;

// The cast is unchecked: Action has to be the class that the registry creates for the name under
// which the calling lambda stands in the table.
template <class Action>
Action& as(Stage& s)
{
    return *static_cast<Action*>(s.action.get());
}

// A spoil runs after staging, so it may build on staged values, and it may switch other fields too
// when the setting would otherwise not come into use.
struct Case {
    const char* setting; // what holds the unknown variable
    Spoil spoil;
};

// The stage function is called again for each run, so a case starts with fresh counters and with
// none of the previous case's changes.
struct ActionCases {
    std::function<void(Stage&)> stage; // aims the action at its target
    std::vector<Case> cases;
};

// The process id, as in unknown_vars_4711 for process 4711, keeps two test processes that use one
// server at the same time from counting each other's statements.
const pgwtest::Role& pgRole()
{
    return pgwtest::role(QStringLiteral("unknown_vars_%1").arg(QCoreApplication::applicationPid()));
}

// The member order matters: db is built first, so its folder and files exist before watch looks at
// them. The second row gives the staged DELETE something to remove while 'keep' stays.
struct OracleTarget {
    ocitest::Database db{QStringLiteral("CREATE TABLE items (name TEXT);\n"
                                        "INSERT INTO items VALUES ('keep');\nINSERT INTO items VALUES ('other');\n")};
    OpenWatch watch{db.dir.path()};
};

// Takes the connection and not the action, because reader and writer are separate classes that
// both hold an OciConnection.
void stageOracle(Stage& s, OciConnection& c)
{
    auto target = std::make_shared<OracleTarget>();
    ocitest::connect(c, target->db);
    // Read after connect has filled the connection and before a spoil can replace the password, so
    // the log is searched for the working one even in the password case.
    s.password = c.password;
    s.traces = [target] { return target->watch.opens(); };
    s.keep = target;
}

// A template, because the PostgreSQL reader and writer name their connection fields alike and the
// same lines can fill both.
template <class Action>
void stagePostgres(Stage& s)
{
    REQUIRE_PG_SERVER();
    const pgtest::Server& server = pgtest::server();
    Action& a = as<Action>(s);
    a.host = server.host();
    a.port = server.port();
    a.db = server.db();
    a.login = pgRole().name;
    a.password = pgRole().password;
    s.password = a.password;
    // Made last, after the role has been asked for and, for the writer, after its table has been
    // created, so that neither shows up as a trace of the run.
    auto mark = std::make_shared<PgLogMark>();
    s.traces = [mark] { return mark->traces(); };
    s.keep = mark;
}

template <class Action>
void stageClickHouse(Stage& s)
{
    auto server = std::make_shared<ScriptedServer>();
    // One answer is prepared for the one attempt set below. A spoiled run should leave it unused,
    // as the traces are the requests that the server received.
    EXPECT_TRUE(server->start({server->answer("a\n1\n")}));
    Action& a = as<Action>(s);
    a.url = server->url();
    a.retry = 1; // one attempt
    a.login = QStringLiteral("reader");
    a.password = QStringLiteral("k3yOfTheServer");
    s.password = a.password;
    s.traces = [server] { return server->requests().size(); };
    s.keep = server;
}

// The watch is a pointer so that it can start later than the folder, once the files are written.
// It is declared after dir and is therefore closed before the folder is removed.
struct CobolTarget {
    QTemporaryDir dir;
    std::unique_ptr<OpenWatch> watch;
};

// The file is closed when f goes out of scope, so the bytes are on disk on return. A failed
// assertion leaves this helper alone; the caller carries on, with the test marked as failed.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

const QString kPgTable = QStringLiteral("unknown_vars_items");

// Every action of the plug-in, by name: how it reaches its target and each
// setting that a run expands.
const std::map<QString, ActionCases>& actionCases()
{
    static const std::map<QString, ActionCases> table{
        {"OracleOCI",
         {[](Stage& s) {
              OracleReader& r = as<OracleReader>(s);
              stageOracle(s, r.connection);
              r.mode = 1;
              r.SQL = QStringLiteral("DELETE FROM items WHERE name <> 'keep'");
          },
          {{"connect string", [](Stage& s) { as<OracleReader>(s).connection.connString += kUnknown; }},
           {"user", [](Stage& s) { as<OracleReader>(s).connection.user = kUnknown; }},
           {"password", [](Stage& s) { as<OracleReader>(s).connection.password = kBadPassword; }},
           {"statement",
            [](Stage& s) { as<OracleReader>(s).SQL = "DELETE FROM items WHERE name <> '" + kUnknown + "'"; }}}}},
        {"upsertOCI",
         {[](Stage& s) {
              OracleWriter& w = as<OracleWriter>(s);
              stageOracle(s, w.connection);
              w.table = QStringLiteral("items");
              s.columns = {textColumn("name")};
              s.rows = {{text("new")}};
          },
          {{"connect string", [](Stage& s) { as<OracleWriter>(s).connection.connString += kUnknown; }},
           {"user", [](Stage& s) { as<OracleWriter>(s).connection.user = kUnknown; }},
           {"password", [](Stage& s) { as<OracleWriter>(s).connection.password = kBadPassword; }},
           {"table", [](Stage& s) { as<OracleWriter>(s).table = "items" + kUnknown; }},
           {"key columns",
            [](Stage& s) {
                as<OracleWriter>(s).operation = OracleWriter::Delete;
                as<OracleWriter>(s).keyCols = QStringList{">" + kUnknown};
            }},
           {"columns to write",
            [](Stage& s) {
                as<OracleWriter>(s).writeAllColumns = false;
                as<OracleWriter>(s).updateCols = QStringList{">name," + kUnknown};
            }},
           {"custom statement", [](Stage& s) {
                as<OracleWriter>(s).autoSQL = false;
                as<OracleWriter>(s).SQL = "DELETE FROM items WHERE name <> '" + kUnknown + "'";
            }}}}},
        {"Postgres",
         {[](Stage& s) {
              stagePostgres<PostgresReader>(s);
              as<PostgresReader>(s).sql = QStringLiteral("select 1");
          },
          {{"host", [](Stage& s) { as<PostgresReader>(s).host = kUnknown; }},
           {"port", [](Stage& s) { as<PostgresReader>(s).port = kUnknown; }},
           {"database", [](Stage& s) { as<PostgresReader>(s).db = kUnknown; }},
           {"login", [](Stage& s) { as<PostgresReader>(s).login = kUnknown; }},
           {"password", [](Stage& s) { as<PostgresReader>(s).password = kBadPassword; }},
           {"options", [](Stage& s) { as<PostgresReader>(s).pqoption = "-c application_name=" + kUnknown; }}}}},
        {"upsertPostgre",
         {[](Stage& s) {
              pgRole().sql("create table if not exists " + kPgTable + " (id int, t text)");
              stagePostgres<PostgresWriter>(s);
              as<PostgresWriter>(s).table = kPgTable;
              s.columns = {integerColumn("id"), textColumn("t")};
              s.rows = {{integer(1), text("a")}};
          },
          {{"host", [](Stage& s) { as<PostgresWriter>(s).host = kUnknown; }},
           {"port", [](Stage& s) { as<PostgresWriter>(s).port = kUnknown; }},
           {"database", [](Stage& s) { as<PostgresWriter>(s).db = kUnknown; }},
           {"login", [](Stage& s) { as<PostgresWriter>(s).login = kUnknown; }},
           {"password", [](Stage& s) { as<PostgresWriter>(s).password = kBadPassword; }},
           {"table", [](Stage& s) { as<PostgresWriter>(s).table = kPgTable + kUnknown; }},
           {"key columns",
            [](Stage& s) {
                as<PostgresWriter>(s).operation = 4;
                as<PostgresWriter>(s).keyCols = QStringList{">" + kUnknown};
            }},
           {"columns to write", [](Stage& s) {
                as<PostgresWriter>(s).writeAllColumns = false;
                as<PostgresWriter>(s).updateCols = QStringList{">id," + kUnknown};
            }}}}},
        {"ClickHouse",
         {[](Stage& s) {
              stageClickHouse<ClickHouseReader>(s);
              as<ClickHouseReader>(s).sql = QStringLiteral("ALTER TABLE items DELETE WHERE name != 'keep'");
          },
          {{"login", [](Stage& s) { as<ClickHouseReader>(s).login = kUnknown; }},
           {"password", [](Stage& s) { as<ClickHouseReader>(s).password = kBadPassword; }},
           {"statement", [](Stage& s) {
                as<ClickHouseReader>(s).sql = "ALTER TABLE items DELETE WHERE name != '" + kUnknown + "'";
            }}}}},
        {"upsertClickHouse",
         {[](Stage& s) {
              stageClickHouse<ClickHouseWriter>(s);
              as<ClickHouseWriter>(s).table = QStringLiteral("items");
              s.columns = {integerColumn("id"), textColumn("t")};
              s.rows = {{integer(1), text("a")}};
          },
          {{"login", [](Stage& s) { as<ClickHouseWriter>(s).login = kUnknown; }},
           {"password", [](Stage& s) { as<ClickHouseWriter>(s).password = kBadPassword; }},
           {"table", [](Stage& s) { as<ClickHouseWriter>(s).table = "items" + kUnknown; }},
           {"columns to write",
            [](Stage& s) {
                as<ClickHouseWriter>(s).writeAllColumns = false;
                as<ClickHouseWriter>(s).updateCols = QStringList{">id," + kUnknown};
            }},
           {"closing statement", [](Stage& s) {
                as<ClickHouseWriter>(s).runSQLClose = true;
                as<ClickHouseWriter>(s).SQLClose = "OPTIMIZE TABLE <table> " + kUnknown;
            }}}}},
        {"readCobol",
         {[](Stage& s) {
              auto target = std::make_shared<CobolTarget>();
              const QDir dir(target->dir.path());
              const QByteArray fdd = "data = data.dat\norganization = fixed\nalphabet = ascii\ncopybook = rec.cpy\n";
              writeFile(dir.filePath("t.fdd"), fdd);
              // An FDD file named as the setting is written, variable and
              // all: a run that opened it would output its record.
              writeFile(dir.filePath(kUnknown + ".fdd"), fdd);
              writeFile(dir.filePath("rec.cpy"), "       01  REC.\n           05  NAME  PIC X(4).\n");
              writeFile(dir.filePath("data.dat"), "abcd");
              target->watch = std::make_unique<OpenWatch>(dir.path());
              as<CobolReader>(s).fileName = dir.filePath("t.fdd");
              s.traces = [target] { return target->watch->opens(); };
              s.keep = target;
          },
          {{"file name", [](Stage& s) {
                CobolReader& r = as<CobolReader>(s);
                r.fileName = QFileInfo(r.fileName).dir().filePath(kUnknown + ".fdd");
            }}}}},
    };
    return table;
}

class UnknownVariables : public ::testing::Test {
protected:
    // The registry's action of that index, made as the host makes it from a
    // document, aimed at its target; spoiled when spoil is given.
    Stage stage(int index, const ActionCases& cases, const Spoil& spoil)
    {
        // The prototype serves to create the real action and is gone on return. The empty node
        // holds no settings, so whatever staging leaves alone has the value the action uses when a
        // document does not give it.
        std::unique_ptr<ActionItem> prototype(createRegisteredAction(index));
        Stage s;
        s.action.reset(prototype->createFromXML(XMLNode::emptyNode(), &h.params));
        // Staging has to come before the spoil: some spoils append to a staged value, as with the
        // connect string, and staging afterwards would overwrite the others.
        cases.stage(s);
        if (spoil)
            spoil(s);
        return s;
    }
    RunResult run(Stage& s)
    {
        // Set before each run, even when there are no columns, so that rows of the previous case
        // do not feed this one.
        h.setInput(s.columns, s.rows);
        return h.run(s.action.get());
    }

    ActionHarness h;
};

// Goes by the registry and not by the table, so a newly added action without cases is reported.
// The checks are EXPECTs, which lets the remaining settings and actions run after one has failed.
TEST_F(UnknownVariables, EverySettingOfEveryActionStopsTheRunBeforeAnythingIsSent)
{
    for (unsigned index = 0; index < registeredActionCount; ++index) {
        std::unique_ptr<ActionItem> prototype(createRegisteredAction(int(index)));
        const QString name = QString::fromLatin1(prototype->getName());
        const auto found = actionCases().find(name);
        if (found == actionCases().end()) {
            ADD_FAILURE() << "no cases for the action " << name.toStdString();
            continue;
        }
        // The same action without the unknown variable reaches its target:
        // the traces counted below would show a run that did.
        {
            SCOPED_TRACE(name.toStdString() + ", every variable known");
            Stage s = stage(int(index), found->second, nullptr);
            const RunResult r = run(s);
            // The working run is not asked to succeed, just to get past the expansion of its
            // variables and reach the target.
            EXPECT_FALSE(r.logContains(QStringLiteral("Unknown variable")));
            EXPECT_GT(s.traces(), 0) << "the run left no trace where the test looks: "
                                     << r.logTexts(1).join("\n").toStdString();
        }
        for (const Case& c : found->second.cases) {
            SCOPED_TRACE(name.toStdString() + ", unknown variable in the " + c.setting);
            Stage s = stage(int(index), found->second, c.spoil);
            const RunResult r = run(s);
            EXPECT_EQ(r.runStatus, GlobalParameters::Failed);
            EXPECT_TRUE(r.hasError);
            const QStringList errors = r.logTexts(1);
            // Exactly one error: a follow-up message, such as one about a failed connection, would
            // show that the run went on after the unknown variable.
            EXPECT_EQ(errors.size(), 1) << errors.join("\n").toStdString();
            // value(0) gives an empty string when there is no error, so the check fails without
            // reading past the end of the list.
            EXPECT_TRUE(errors.value(0).startsWith(QStringLiteral("Unknown variable"))) << errors.value(0).toStdString();
            EXPECT_EQ(s.traces(), 0) << "something reached the target";
            EXPECT_TRUE(r.rows.isEmpty());
            // Looks at the whole log and not just the errors, since a password could equally
            // appear in an informational line.
            for (const LogLine& line : r.log) {
                QStringList secrets = kBadPasswordPieces;
                // An empty text is contained in any string, so for an action without a password,
                // such as readCobol, the check would fail on each log line.
                if (!s.password.isEmpty())
                    secrets.append(s.password);
                for (const QString& secret : secrets)
                    EXPECT_FALSE(line.text.contains(secret)) << line.text.toStdString();
            }
        }
    }
}

// A typing error in the connect string is no failed attach: the next Oracle
// run of the process connects as usual.
TEST_F(UnknownVariables, OracleConnectStringLeavesOciUsableForTheNextRun)
{
    ocitest::Database db(QStringLiteral("CREATE TABLE items (name TEXT);\nINSERT INTO items VALUES ('keep');\n"));
    auto spoiled = ocitest::reader(&h.params, db, QStringLiteral("SELECT name FROM items"));
    spoiled->connection.connString += kUnknown;
    const RunResult failed = h.run(spoiled.get());
    // An ASSERT, because a first run that did not fail would make the second one prove nothing.
    ASSERT_EQ(failed.runStatus, GlobalParameters::Failed);

    // A new reader on the same database in the same process: whatever state the first run left in
    // the process is what this one meets.
    auto good = ocitest::reader(&h.params, db, QStringLiteral("SELECT name FROM items"));
    const RunResult r = h.run(good.get());
    EXPECT_TRUE(r.logTexts(1).isEmpty()) << r.logTexts(1).join("\n").toStdString();
    ASSERT_EQ(r.rows.size(), 1);
    EXPECT_EQ(texts(r.rows[0]), QStringList{"keep"});
}

// An input row's statement is row data: an unknown variable in it fails that
// row (status 2, the variable named), nothing is sent for it, and the rows
// after it run; the run goes on.
TEST_F(UnknownVariables, OracleStatementOfAnInputRowFailsThatRowOnly)
{
    for (int mode : {2, 3}) {
        SCOPED_TRACE(mode);
        ocitest::Database db(QStringLiteral("CREATE TABLE items (name TEXT);\nINSERT INTO items VALUES ('keep');\n"));
        auto r = ocitest::reader(&h.params, db, QString());
        r->mode = mode;
        h.setInput({textColumn("sql")}, {{text("DELETE FROM items WHERE name <> '" + kUnknown + "'")},
                                         {text("INSERT INTO items VALUES ('two')")},
                                         {text("DELETE FROM items WHERE name = '${$}{NOPE}' OR name = '${A}${B}${A}'")},
                                         {text("INSERT INTO items VALUES ('four')")}});
        const RunResult result = h.run(r.get());
        EXPECT_EQ(result.runStatus, GlobalParameters::Running);
        EXPECT_FALSE(result.hasError);
        EXPECT_EQ(result.logTexts(1),
                  QStringList({"Unknown variable '" + kUnknown.mid(2, kUnknown.size() - 3)
                                   + "' in the SQL of row 0; write ${$} for a literal '$'.",
                               "Unknown variable 'A', 'B' in the SQL of row 2; write ${$} for a literal '$'."}));
        ASSERT_EQ(result.rows.size(), 4);
        EXPECT_EQ(result.rows[0][1], integer(2));
        EXPECT_EQ(result.rows[1][1], integer(0));
        EXPECT_EQ(result.rows[2][1], integer(2));
        EXPECT_EQ(result.rows[3][1], integer(0));
        EXPECT_EQ(db.run(QStringLiteral("SELECT name FROM items ORDER BY name;")), QStringLiteral("four\nkeep\ntwo\n"));
    }
}

} // namespace

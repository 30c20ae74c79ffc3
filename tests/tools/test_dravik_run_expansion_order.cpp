// An unknown variable in any action of a document stops the whole run before
// any action sends anything, whichever action holds it: from the command line
// and from the editing window's run, against the private PostgreSQL server.
#include "dravik_run_process.h"

#include "action_factory.h"
#include "edit_run.h"

#include "postgres/pg_test_server.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QThread>

using dravikrun::Result;
using dravikrun::Workspace;

namespace {

QString connection(const char* unknownIn = nullptr)
{
    const pgtest::Server& s = pgtest::server();
    QString host = s.host(), login = s.user();
    if (unknownIn && QLatin1String(unknownIn) == QLatin1String("host"))
        host = QStringLiteral("${DRAVIK_NOPE}");
    if (unknownIn && QLatin1String(unknownIn) == QLatin1String("login"))
        login = QStringLiteral("${DRAVIK_NOPE}");
    return QStringLiteral(" host='%1' port='%2' db='%3' login='%4' password='%5' ep='0'")
        .arg(host, s.port(), s.db(), login, s.password());
}

QString markerTable()
{
    return QStringLiteral("dravik_order_marker_%1").arg(QCoreApplication::applicationPid());
}

QString writtenTable()
{
    return QStringLiteral("dravik_order_written_%1").arg(QCoreApplication::applicationPid());
}

// A reader whose statement leaves a mark on the server when it runs.
QString markingReader(const char* unknownIn = nullptr)
{
    return QStringLiteral("<Postgres version='4.02'%1>\n<sql>INSERT INTO %2 (n) VALUES (1) RETURNING n</sql>\n"
                          "</Postgres>\n")
        .arg(connection(unknownIn), markerTable());
}

QString writer(const char* unknownIn = nullptr)
{
    return QStringLiteral("<upsertPostgre version='2.46' operation='0'%1 table='%2'>\n  <keyCols></keyCols>\n"
                          "  <updateCols></updateCols>\n</upsertPostgre>\n")
        .arg(connection(unknownIn), writtenTable());
}

int count(const QString& table)
{
    return pgtest::server().psql(QStringLiteral("select count(*) from %1").arg(table)).trimmed().toInt();
}

struct Case {
    const char* name;
    QStringList elements; // in document order
    bool input;           // rows for the first action
};

QVector<Case> cases()
{
    return {
        {"later writer holds the unknown host", {markingReader(), writer("host")}, false},
        {"earlier reader holds the unknown login", {markingReader("login"), writer()}, false},
        {"later reader holds the unknown login, earlier writer has rows", {writer(), markingReader("login")}, true},
        {"earlier writer holds the unknown host", {writer("host"), markingReader()}, true},
    };
}

const QByteArray kInput = "n:number\n1\n2\n3\n";

class ExpansionOrder : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_PG_SERVER();
        emptyTables();
    }
    // Before each case: both tables exist and are empty.
    static void emptyTables()
    {
        const pgtest::Server& s = pgtest::server();
        s.psql(QStringLiteral("drop table if exists %1; create table %1 (n int)").arg(markerTable()));
        s.psql(QStringLiteral("drop table if exists %1; create table %1 (n int)").arg(writtenTable()));
    }
    void TearDown() override
    {
        const pgtest::Server& s = pgtest::server();
        s.psql(QStringLiteral("drop table if exists %1; drop table if exists %2").arg(markerTable(), writtenTable()));
    }
};

} // namespace

TEST_F(ExpansionOrder, CommandLineSendsNothing)
{
    for (const Case& c : cases()) {
        emptyTables();
        Workspace ws;
        ws.write(QStringLiteral("doc.xml"), ("<document>\n" + c.elements.join(QString()) + "</document>\n").toUtf8());
        ws.write(QStringLiteral("in.csv"), kInput);
        QStringList arguments;
        if (c.input)
            arguments << QStringLiteral("-i") << QStringLiteral("in.csv");
        arguments << QStringLiteral("doc.xml");
        const Result r = ws.run(arguments);
        EXPECT_EQ(r.exitCode, 1) << c.name;
        EXPECT_TRUE(r.errText().contains(QStringLiteral("ERROR: Unknown variable 'DRAVIK_NOPE' in '")))
            << c.name << "\n" << r.errText().toStdString();
        EXPECT_FALSE(r.errText().contains(QStringLiteral("Connection to database failed"))) << c.name;
        EXPECT_EQ(count(markerTable()), 0) << c.name;
        EXPECT_EQ(count(writtenTable()), 0) << c.name;
        EXPECT_TRUE(r.out.isEmpty()) << c.name << ": " << r.out.toStdString();
    }
}

TEST_F(ExpansionOrder, EditWindowRunSendsNothing)
{
    ActionFactory factory;
    QString error;
    ASSERT_TRUE(factory.load(QDir(QStringLiteral(DRAVIK_APP_DIR)).filePath(QStringLiteral("libDravikOracle.so")), &error))
        << error.toStdString();
    for (const Case& c : cases()) {
        emptyTables();
        Workspace ws;
        ws.write(QStringLiteral("in.csv"), kInput);
        EditRun::Settings settings;
        settings.factory = &factory;
        settings.elements = c.elements;
        settings.documentFolder = ws.path(QString());
        if (c.input)
            settings.input = ws.path(QStringLiteral("in.csv"));
        EditRun run(settings);
        run.start();
        QElapsedTimer timer;
        timer.start();
        while (!run.finished() && timer.elapsed() < 60000)
            QThread::msleep(10);
        ASSERT_TRUE(run.finished()) << c.name;
        EXPECT_EQ(run.exitStatus(), 1) << c.name;
        EXPECT_EQ(run.rowsOut(), 0) << c.name;
        EXPECT_EQ(count(markerTable()), 0) << c.name;
        EXPECT_EQ(count(writtenTable()), 0) << c.name;
    }
}

// The same two-action documents without the unknown variable do reach the
// server, so the counts above show the check and not a broken document.
TEST_F(ExpansionOrder, WithoutTheUnknownVariableBothActionsRun)
{
    Workspace ws;
    ws.write(QStringLiteral("in.csv"), kInput);
    ws.write(QStringLiteral("a.xml"), ("<document>\n" + markingReader() + writer() + "</document>\n").toUtf8());
    const Result a = ws.run({QStringLiteral("a.xml")});
    EXPECT_EQ(a.exitCode, 0) << a.errText().toStdString();
    EXPECT_EQ(count(markerTable()), 1);
    EXPECT_EQ(count(writtenTable()), 1);
    ws.write(QStringLiteral("b.xml"), ("<document>\n" + writer() + markingReader() + "</document>\n").toUtf8());
    const Result b = ws.run({QStringLiteral("-i"), QStringLiteral("in.csv"), QStringLiteral("b.xml")});
    EXPECT_EQ(b.exitCode, 0) << b.errText().toStdString();
    EXPECT_EQ(count(markerTable()), 2);
}

// Each setting a run expands, in each action, is checked before the marking
// reader in front of it runs; a setting the run does not use is not.
TEST_F(ExpansionOrder, EveryExpandedSettingIsCheckedFirst)
{
    const char* const oci = " connString='db.sqlite' user='u' password='p' ep='0'";
    const char* const ch = " url='http://127.0.0.1:1' retry='0' login='default' password='' ep='0'";
    const struct {
        const char* name;
        QString element;
        bool refused;
    } settingCases[] = {
        {"OracleOCI connString", "<OracleOCI version='3.02' connString='${DRAVIK_NOPE}' user='u'><SQL>select 1</SQL></OracleOCI>", true},
        {"OracleOCI user", "<OracleOCI version='3.02' connString='x' user='${DRAVIK_NOPE}'><SQL>select 1</SQL></OracleOCI>", true},
        {"OracleOCI password", "<OracleOCI version='3.02' connString='x' user='u' password='${DRAVIK_NOPE}'><SQL>s</SQL></OracleOCI>", true},
        {"OracleOCI statement", QStringLiteral("<OracleOCI version='3.02'%1><SQL>select ${DRAVIK_NOPE}</SQL></OracleOCI>").arg(oci), true},
        {"OracleOCI mode 2 statement is not used", QStringLiteral("<OracleOCI version='3.02' mode='2'%1><SQL>select ${DRAVIK_NOPE}</SQL></OracleOCI>").arg(oci), false},
        {"upsertOCI table", QStringLiteral("<upsertOCI version='3.44'%1 table='${DRAVIK_NOPE}'><keyCols></keyCols><updateCols></updateCols></upsertOCI>").arg(oci), true},
        {"upsertOCI key expression", QStringLiteral("<upsertOCI version='3.44'%1 table='t'><keyCols><s>&gt;${DRAVIK_NOPE}</s></keyCols><updateCols></updateCols></upsertOCI>").arg(oci), true},
        {"upsertOCI own statement", QStringLiteral("<upsertOCI version='3.44'%1 table='t' autoSQL='0'><SQL>insert ${DRAVIK_NOPE}</SQL></upsertOCI>").arg(oci), true},
        {"upsertOCI statement unused with autoSQL", QStringLiteral("<upsertOCI version='3.44'%1 table='t'><SQL>insert ${DRAVIK_NOPE}</SQL></upsertOCI>").arg(oci), false},
        {"Postgres options", QStringLiteral("<Postgres version='4.02'%1 pqoption='${DRAVIK_NOPE}'><sql>select 1</sql></Postgres>").arg(connection()), true},
        {"upsertPostgre update expression", QStringLiteral("<upsertPostgre version='2.46' operation='1'%1 table='t'><keyCols><s>k</s></keyCols><updateCols><s>&gt;${DRAVIK_NOPE}</s></updateCols></upsertPostgre>").arg(connection()), true},
        {"ClickHouse address", "<ClickHouse version='3.68' url='${DRAVIK_NOPE}'><sql>select 1</sql></ClickHouse>", true},
        {"upsertClickHouse address", "<upsertClickHouse version='3.61' url='${DRAVIK_NOPE}' table='t'><updateCols></updateCols></upsertClickHouse>", true},
        {"ClickHouse login", "<ClickHouse version='3.68' url='http://127.0.0.1:1' login='${DRAVIK_NOPE}'><sql>select 1</sql></ClickHouse>", true},
        {"ClickHouse statement", QStringLiteral("<ClickHouse version='3.68'%1><sql>select ${DRAVIK_NOPE}</sql></ClickHouse>").arg(ch), true},
        {"upsertClickHouse table", QStringLiteral("<upsertClickHouse version='3.61'%1 table='${DRAVIK_NOPE}'><updateCols></updateCols></upsertClickHouse>").arg(ch), true},
        {"upsertClickHouse chosen columns", QStringLiteral("<upsertClickHouse version='3.61'%1 table='t' writeAllColumns='0'><updateCols><s>&gt;${DRAVIK_NOPE}</s></updateCols></upsertClickHouse>").arg(ch), true},
        {"upsertClickHouse closing statement", QStringLiteral("<upsertClickHouse version='3.61'%1 table='t' runSQLClose='1' SQLClose='OPTIMIZE TABLE ${DRAVIK_NOPE}'><updateCols></updateCols></upsertClickHouse>").arg(ch), true},
        {"upsertClickHouse closing statement unused", QStringLiteral("<upsertClickHouse version='3.61'%1 table='t' SQLClose='OPTIMIZE TABLE ${DRAVIK_NOPE}'><updateCols></updateCols></upsertClickHouse>").arg(ch), false},
        {"readCobol file", "<readCobol version='3.22' fileName='${DRAVIK_NOPE}.fdd'/>", true},
    };
    for (const auto& c : settingCases) {
        emptyTables();
        Workspace ws;
        ws.write(QStringLiteral("doc.xml"), ("<document>\n" + markingReader() + c.element + "\n</document>\n").toUtf8());
        const Result r = ws.run({QStringLiteral("doc.xml")});
        EXPECT_NE(r.exitCode, 0) << c.name << "\n" << r.errText().toStdString();
        EXPECT_EQ(r.errText().contains(QStringLiteral("Unknown variable 'DRAVIK_NOPE'"))
                      || r.errText().contains(QStringLiteral("Unknown variable in the password")),
                  c.refused)
            << c.name << "\n" << r.errText().toStdString();
        EXPECT_EQ(count(markerTable()), c.refused ? 0 : 1) << c.name << "\n" << r.errText().toStdString();
    }
}

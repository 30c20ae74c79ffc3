// Stored passwords that cannot be read (another machine's key words, a
// damaged record) in every action with a password: a run fails naming the
// action before it logs in (never with an empty password that libpq would
// replace with PGPASSWORD); --save keeps the record as it was read, with a
// warning, also in clear. An Oracle document saved in clear logs in again.
#include "dravik_run_process.h"

#include "common/password_record.h"
#include "postgres/pg_test_server.h"

#include <QProcess>

using dravikrun::Result;
using dravikrun::Workspace;

namespace {

// Base64 of text, not of a record: its length field points past its bytes.
const QString kUnreadable = QString::fromLatin1(QByteArray("hunter2hunter2hunter2hunter2").toBase64());

QString pgConnection(const QString& passwordAttribute)
{
    const pgtest::Server& s = pgtest::server();
    return QStringLiteral(" host='%1' port='%2' db='%3' login='%4'%5")
        .arg(s.host(), s.port(), s.db(), s.user(), passwordAttribute);
}

struct Case {
    const char* action;
    const char* attribute; // where the record is saved
    QString element;       // with %1 standing for the password attribute
    bool input;
};

QVector<Case> cases()
{
    const QString oci = QStringLiteral(" connString='db.sqlite' user='scott'%1");
    const QString ch = QStringLiteral(" url='http://127.0.0.1:1' retry='0' login='default'%1");
    return {
        {"OracleOCI", "passwordc", "<OracleOCI version='3.02'" + oci + "><SQL>select 1 AS one</SQL></OracleOCI>", false},
        {"upsertOCI", "passwordc",
         "<upsertOCI version='3.44'" + oci + " table='T'><keyCols></keyCols><updateCols></updateCols></upsertOCI>", true},
        {"Postgres", "password", "<Postgres version='4.02'" + pgConnection("%1") + "><sql>select 1 as one</sql></Postgres>",
         false},
        {"upsertPostgre", "password",
         "<upsertPostgre version='2.46' operation='0'" + pgConnection("%1")
             + " table='t'><keyCols></keyCols><updateCols></updateCols></upsertPostgre>",
         true},
        {"ClickHouse", "password", "<ClickHouse version='3.68'" + ch + "><sql>select 1</sql></ClickHouse>", false},
        {"upsertClickHouse", "password",
         "<upsertClickHouse version='3.61'" + ch + " table='t'><updateCols></updateCols></upsertClickHouse>", true},
    };
}

QByteArray document(const Case& c, const QString& passwordAttribute)
{
    return ("<document>\n" + c.element.arg(passwordAttribute) + "\n</document>\n").toUtf8();
}

QStringList runArguments(const Case& c, const QString& doc)
{
    QStringList a;
    if (c.input)
        a << QStringLiteral("-i") << QStringLiteral("in.csv");
    return a << doc;
}

void makeOracleDatabase(const Workspace& ws)
{
    QProcess p;
    p.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), ws.path(QStringLiteral("db.sqlite"))});
    ASSERT_TRUE(p.waitForStarted());
    p.write("CREATE TABLE oci_users (name TEXT PRIMARY KEY, password TEXT);\n"
            "INSERT INTO oci_users VALUES ('scott', 'tiger');\nCREATE TABLE T (\"a\" NUMBER);\n");
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished(30000));
}

} // namespace

TEST(DravikRunPasswords, UnreadableRecordFailsTheRunAndIsKeptBySave)
{
    REQUIRE_PG_SERVER();
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.action);
        Workspace ws;
        makeOracleDatabase(ws);
        // The environment holds the server's right password: an empty one
        // would let libpq log in with it.
        ws.environment.insert(QStringLiteral("PGPASSWORD"), pgtest::server().password());
        ws.write(QStringLiteral("in.csv"), "a:number\n1\n");
        const QString attribute = QStringLiteral(" %1='%2'").arg(QLatin1String(c.attribute), kUnreadable);
        ws.write(QStringLiteral("doc.xml"), document(c, attribute));
        const QString refused = QStringLiteral("ERROR: The password stored in '%1' cannot be read").arg(QLatin1String(c.action));

        const Result run = ws.run(runArguments(c, QStringLiteral("doc.xml")));
        EXPECT_EQ(run.exitCode, 1) << run.errText().toStdString();
        EXPECT_TRUE(run.errText().contains(refused)) << run.errText().toStdString();
        EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
        EXPECT_FALSE(run.errText().contains(QStringLiteral("Connection"))) << run.errText().toStdString();
        EXPECT_FALSE(run.errText().contains(QStringLiteral("ORA-"))) << run.errText().toStdString();

        const Result saved = ws.run({QStringLiteral("--save"), QStringLiteral("saved.xml"), QStringLiteral("doc.xml")});
        EXPECT_EQ(saved.exitCode, 0) << saved.errText().toStdString();
        EXPECT_TRUE(saved.errText().contains(QStringLiteral("WARNING: The password stored in '%1' could not be read")
                                                 .arg(QLatin1String(c.attribute))))
            << saved.errText().toStdString();
        EXPECT_TRUE(ws.read(QStringLiteral("saved.xml")).contains(attribute.toUtf8()))
            << ws.read(QStringLiteral("saved.xml")).toStdString();

        // Saved in clear, the record is still known as unreadable, and a
        // protected save gives it back as it was.
        const Result clear = ws.run({QStringLiteral("--save"), QStringLiteral("clear.xml"),
                                     QStringLiteral("--passwords-in-clear"), QStringLiteral("doc.xml")});
        EXPECT_EQ(clear.exitCode, 0) << clear.errText().toStdString();
        const Result clearRun = ws.run(runArguments(c, QStringLiteral("clear.xml")));
        EXPECT_EQ(clearRun.exitCode, 1) << clearRun.errText().toStdString();
        EXPECT_TRUE(clearRun.errText().contains(refused)) << clearRun.errText().toStdString();
        const Result again = ws.run({QStringLiteral("--save"), QStringLiteral("again.xml"), QStringLiteral("clear.xml")});
        EXPECT_EQ(again.exitCode, 0) << again.errText().toStdString();
        EXPECT_TRUE(ws.read(QStringLiteral("again.xml")).contains(
            QStringLiteral(" passwordc='%1'").arg(kUnreadable).toUtf8()) || ws.read(QStringLiteral("again.xml")).contains(
            QStringLiteral(" password='%1'").arg(kUnreadable).toUtf8()))
            << ws.read(QStringLiteral("again.xml")).toStdString();
    }
}

// Without a password in the document libpq's usual lookups stay: the
// environment's PGPASSWORD logs in.
TEST(DravikRunPasswords, NoPasswordKeepsTheClientLibrarysLookups)
{
    REQUIRE_PG_SERVER();
    Workspace ws;
    ws.environment.insert(QStringLiteral("PGPASSWORD"), pgtest::server().password());
    ws.write(QStringLiteral("doc.xml"), ("<document>\n<Postgres version='4.02'" + pgConnection(QString())
                                         + "><sql>select 1 as one</sql></Postgres>\n</document>\n")
                                            .toUtf8());
    const Result r = ws.run({QStringLiteral("doc.xml")});
    EXPECT_EQ(r.exitCode, 0) << r.errText().toStdString();
    EXPECT_EQ(r.out, QByteArray("one\n1\n"));
}

// An Oracle document saved with its passwords in clear keeps them where
// they are read as clear text ("password", not the record's "passwordc"),
// so it logs in again without --passwords-in-clear.
TEST(DravikRunPasswords, OracleSavedInClearLogsInAgain)
{
    for (const char* action : {"OracleOCI", "upsertOCI"}) {
        SCOPED_TRACE(action);
        Workspace ws;
        makeOracleDatabase(ws);
        const QString record = QString::fromLatin1(encodePassword(QStringLiteral("tiger")).toBase64());
        const QString element =
            QLatin1String(action) == QLatin1String("OracleOCI")
                ? QStringLiteral("<OracleOCI version='3.02' connString='db.sqlite' user='scott' passwordc='%1'><SQL>select 1 "
                                 "AS one</SQL></OracleOCI>")
                : QStringLiteral("<upsertOCI version='3.44' connString='db.sqlite' user='scott' passwordc='%1' "
                                 "table='T'><keyCols></keyCols><updateCols></updateCols></upsertOCI>");
        ws.write(QStringLiteral("doc.xml"), ("<document>\n" + element.arg(record) + "\n</document>\n").toUtf8());
        const Result saved = ws.run({QStringLiteral("--save"), QStringLiteral("clear.xml"),
                                     QStringLiteral("--passwords-in-clear"), QStringLiteral("doc.xml")});
        ASSERT_EQ(saved.exitCode, 0) << saved.errText().toStdString();
        const QByteArray text = ws.read(QStringLiteral("clear.xml"));
        EXPECT_TRUE(text.contains(" password='tiger'")) << text.toStdString();
        EXPECT_FALSE(text.contains("passwordc")) << text.toStdString();
        ws.write(QStringLiteral("in.csv"), "a:number\n7\n");
        const Result run = ws.run({QStringLiteral("-i"), QStringLiteral("in.csv"), QStringLiteral("clear.xml")});
        EXPECT_EQ(run.exitCode, 0) << run.errText().toStdString();
        EXPECT_FALSE(run.errText().contains(QStringLiteral("ORA-01005"))) << run.errText().toStdString();
    }
}

// What the writer sends is what the input holds, whatever the session's
// encoding settings, and a table setting can only name a table.
#include "postgres/test_postgres_writer_server.h"

#include <gtest/gtest.h>

using namespace harness;
using pgwtest::ServerLog;

namespace {

const pgwtest::Role& me() { return pgwtest::role("pgw_safety"); }

const QString kGruesse = QString::fromUtf8("Gr\xc3\xbc\xc3\x9f" "e");

// A second role with settings of its own, on the test database; it may do
// what the test role may.
pgwtest::Role settingsRole(const QString& name, const QString& settings)
{
    pgwtest::Role r{name, me().password};
    pgwtest::adminSql(QStringLiteral("DROP ROLE IF EXISTS %1; CREATE ROLE %1 LOGIN PASSWORD '%2' IN ROLE %3; %4")
                          .arg(name, r.password, me().name, settings));
    return r;
}

// A new database in LATIN1, owned by the test role.
void makeLatin1Database()
{
    pgwtest::adminSql("DROP DATABASE IF EXISTS pgw_latin1");
    pgwtest::adminSql(QString("CREATE DATABASE pgw_latin1 ENCODING 'LATIN1' LC_COLLATE 'C' LC_CTYPE 'C' "
                              "TEMPLATE template0 OWNER %1")
                          .arg(me().name));
}

QString inLatin1(const QString& sql)
{
    return pgtest::server().psqlAs(me().name, me().password, "pgw_latin1", sql);
}

const QString kEuro = QString::fromUtf8("\xe2\x82\xac");

class WriterInputSafety : public ::testing::Test {
protected:
    void SetUp() override { REQUIRE_PG_SERVER(); }

    RunResult write(const pgwtest::Role& role, const QString& table, const QString& attributes,
                    const QVector<Row>& rows, const QString& db = QString(), const QStringList& keys = {"id"})
    {
        auto w = pgwtest::makeWriter(role, &h.params, attributes, keys);
        w->table = table;
        if (!db.isEmpty())
            w->db = db;
        h.setInput({integerColumn("id"), textColumn("name")}, rows);
        return h.run(w.get());
    }

    ActionHarness h;
};

} // namespace

TEST_F(WriterInputSafety, TextArrivesAsWrittenWhateverTheClientEncoding)
{
    // A LATIN1 database, a role that asks for WIN1252 and an environment that
    // asks for LATIN1: the values are stored as the input holds them.
    makeLatin1Database();
    const pgwtest::Role win = settingsRole("pgw_safety_win", "ALTER ROLE pgw_safety_win SET client_encoding = 'WIN1252'");
    struct Where {
        const char* what;
        pgwtest::Role role;
        QString db;
        QByteArray environment;
    };
    const Where places[] = {
        {"LATIN1 database", me(), "pgw_latin1", QByteArray()},
        {"role in WIN1252", win, pgtest::server().db(), QByteArray()},
        {"PGCLIENTENCODING", me(), pgtest::server().db(), "LATIN1"},
    };
    for (const Where& p : places) {
        if (!p.environment.isEmpty())
            qputenv("PGCLIENTENCODING", p.environment);
        for (int operation : {0, 2, 3, 7}) {
            SCOPED_TRACE(QString("%1, operation %2").arg(p.what).arg(operation).toStdString());
            const QString table = p.db == "pgw_latin1" ? "public.enc" : me().name + ".enc";
            pgtest::server().psqlAs(me().name, me().password, p.db,
                                    "DROP TABLE IF EXISTS " + table + "; CREATE TABLE " + table
                                        + " (id int PRIMARY KEY, name text)");
            const RunResult r = write(p.role, table, QString("operation='%1'").arg(operation),
                                      {{integer(1), text(kGruesse)}, {integer(2), text(kEuro)}},
                                      p.db);
            // The euro sign has no LATIN1 form: the server refuses that row
            // instead of storing something else.
            const bool latin1 = p.db == "pgw_latin1";
            EXPECT_EQ(pgwtest::statuses(r), (QStringList{"OK", latin1 ? "ERROR" : "OK"}))
                << r.logTexts(2).join("|").toStdString();
            const QString stored = pgtest::server().psqlAs(
                me().name, me().password, p.db,
                "SELECT id, length(name), encode(convert_to(name, 'UTF8'), 'hex') FROM " + table + " ORDER BY id");
            EXPECT_EQ(stored, latin1 ? "1|5|4772c3bcc39f65" : "1|5|4772c3bcc39f65\n2|1|e282ac");
        }
        qunsetenv("PGCLIENTENCODING");
    }
    pgwtest::adminSql("DROP DATABASE IF EXISTS pgw_latin1");
}

TEST_F(WriterInputSafety, ACharacterTheDatabaseLacksCostsOnlyItsOwnRow)
{
    // The server refuses a whole query string that holds such a character
    // before any of its statements runs, a COPY at its line, a prepared
    // block as a whole; the rows around it are written.
    makeLatin1Database();
    for (int operation : {0, 2, 3, 5, 7}) {
        for (int euroAt : {0, 5, 9}) {
            SCOPED_TRACE(QString("operation %1, euro sign in row %2").arg(operation).arg(euroAt).toStdString());
            inLatin1("DROP TABLE IF EXISTS enc; CREATE TABLE enc (id int PRIMARY KEY, name text)");
            if (operation == 5)
                inLatin1("INSERT INTO enc SELECT g, 'old' FROM generate_series(1, 10) g");
            QVector<Row> rows;
            QStringList expected, stored;
            for (int i = 0; i < 10; ++i) {
                const bool euro = i == euroAt;
                rows.append({integer(uint32_t(i + 1)), text(euro ? kEuro : QString("ok%1").arg(i + 1))});
                expected.append(euro ? "ERROR" : "OK");
                if (!euro)
                    stored.append(QString("%1:ok%1").arg(i + 1));
                else if (operation == 5)
                    stored.append(QString("%1:old").arg(i + 1));
            }
            const RunResult r = write(me(), "public.enc",
                                      QString("operation='%1' rowSetBufferSize='10'").arg(operation), rows, "pgw_latin1");
            EXPECT_FALSE(r.hasError) << r.logTexts(1).join("|").toStdString();
            EXPECT_EQ(pgwtest::statuses(r), expected);
            EXPECT_EQ(inLatin1("SELECT string_agg(id || ':' || name, ',' ORDER BY id) FROM enc"), stored.join(","));
            const QStringList warnings = r.logTexts(2);
            ASSERT_EQ(warnings.size(), 1) << warnings.join("|").toStdString();
            EXPECT_TRUE(warnings[0].startsWith(QString("Warning: row %1 was not written: ").arg(euroAt)))
                << warnings[0].toStdString();
            EXPECT_TRUE(warnings[0].contains("has no equivalent in encoding \"LATIN1\"")) << warnings[0].toStdString();
        }
    }
    pgwtest::adminSql("DROP DATABASE IF EXISTS pgw_latin1");
}

TEST_F(WriterInputSafety, ShiftJisSessionCannotTurnAValueIntoSql)
{
    // In SJIS the byte after 0x81 belongs to the same character: UTF-8 read
    // as SJIS would swallow the first of two escaping backslashes.
    const pgwtest::Role sjis = settingsRole(
        "pgw_safety_sjis", "ALTER ROLE pgw_safety_sjis SET client_encoding = 'SJIS'; "
                           "ALTER ROLE pgw_safety_sjis SET standard_conforming_strings = off; "
                           "ALTER ROLE pgw_safety_sjis SET backslash_quote = on");
    const QString value = QString::fromUtf8("\xc3\x81\\'; DROP TABLE %1.victim; --").arg(me().name);
    for (int operation : {3, 5, 7, 9}) {
        SCOPED_TRACE(operation);
        me().sql("DROP TABLE IF EXISTS enc, victim; CREATE TABLE enc (id int PRIMARY KEY, name text); "
                 "CREATE TABLE victim (x int); INSERT INTO enc VALUES (1, 'old')");
        // Delete finds rows by the value itself.
        const RunResult r = write(sjis, me().name + ".enc", QString("operation='%1'").arg(operation),
                                  {{integer(2), text(value)}}, QString(),
                                  operation == 9 ? QStringList{"name"} : QStringList{"id"});
        EXPECT_FALSE(r.hasError) << r.logTexts(1).join("|").toStdString();
        EXPECT_EQ(me().sql("SELECT count(*) FROM pg_tables WHERE tablename = 'victim'"), "1");
        if (operation == 5 || operation == 9)
            EXPECT_EQ(pgwtest::statuses(r), QStringList("NOT_FOUND"));
        else
            EXPECT_EQ(me().sql("SELECT name FROM enc WHERE id = 2"), value);
        EXPECT_EQ(me().sql("SELECT name FROM enc WHERE id = 1"), "old");
    }
}

TEST_F(WriterInputSafety, TableSettingThatIsNoTableReferenceRunsNothing)
{
    me().sql("DROP TABLE IF EXISTS victim, enc; CREATE TABLE victim (x int); INSERT INTO victim VALUES (1); "
             "CREATE TABLE enc (id int PRIMARY KEY, name text)");
    h.params.variables.insert("TABLE", "inj; DELETE FROM victim; --");
    for (int operation : {0, 2, 3, 9}) {
        SCOPED_TRACE(operation);
        ServerLog log;
        const RunResult r = write(me(), "${TABLE}", QString("operation='%1'").arg(operation), {{integer(1), text("a")}});
        EXPECT_TRUE(r.hasError);
        EXPECT_EQ(r.runStatus, GlobalParameters::Failed);
        EXPECT_EQ(r.logTexts(1),
                  QStringList("An error occurred while initializing the Action upsertPostGre:\nThe TableName "
                              "'inj; DELETE FROM victim; --' is not a table reference: one to three names joined by "
                              "'.', each plain (letters, digits, '_', '$') or in double quotes."));
        EXPECT_TRUE(log.statements().isEmpty()) << log.statements().join("|").toStdString();
        EXPECT_EQ(me().sql("SELECT count(*) FROM victim"), "1");
    }
    // Schema-qualified and quoted names go on working.
    me().sql("DROP TABLE IF EXISTS \"Odd \"\"Name\"\"\"; CREATE TABLE \"Odd \"\"Name\"\"\" (id int PRIMARY KEY, name text)");
    for (int operation : {0, 2, 3}) {
        SCOPED_TRACE(operation);
        me().sql("TRUNCATE \"Odd \"\"Name\"\"\"");
        const RunResult r = write(me(), " " + me().name + " . \"Odd \"\"Name\"\"\"", QString("operation='%1'").arg(operation),
                                  {{integer(7), text("q")}});
        EXPECT_FALSE(r.hasError) << r.logTexts(1).join("|").toStdString();
        EXPECT_EQ(me().sql("SELECT id || name FROM \"Odd \"\"Name\"\"\""), "7q");
    }
}

// The database setting holds a database name or connection settings
// (key=value pairs, a postgresql:// URI), read as libpq reads a database name
// given alone: the reader and the writer alike reach the database the
// settings name, with their options, while the host, port, login and
// password settings still win.
#include "reader_fixture.h"
#include "test_postgres_writer_server.h"

#include <gtest/gtest.h>

using namespace harness;

namespace {

// The test login, as a writer's role.
pgwtest::Role me()
{
    return pgwtest::Role{pgtest::server().user(), pgtest::server().password()};
}

enum class Side { Reader, Writer };

// What a session saw of itself: its database, application name (as
// pg_stat_activity shows it) and role.
struct Seen {
    QString db;
    QString application;
    QString role;
};

class ConnectionSettings : public ::testing::TestWithParam<Side> {
protected:
    void SetUp() override
    {
        REQUIRE_PG_SERVER();
        // The writer's rows record their session in the columns' defaults.
        pgwtest::adminSql("CREATE OR REPLACE FUNCTION public.dravik_seen_application() RETURNS text LANGUAGE sql "
                          "AS $$SELECT application_name::text FROM pg_stat_activity WHERE pid = pg_backend_pid()$$");
    }

    // Other tests of the server must not meet the table.
    void TearDown() override
    {
        pgtest::server().psql("DROP TABLE IF EXISTS seen_session");
        pgwtest::adminSql("DROP FUNCTION IF EXISTS public.dravik_seen_application()");
    }

    // Makes table seen_session in database dbName, where the writer writes.
    static void makeTable(const QString& dbName)
    {
        // psql reads its database argument as settings: give it the name as one.
        pgtest::server().psqlAs(me().name, me().password, inDb(dbName),
                                "DROP TABLE IF EXISTS seen_session; CREATE TABLE seen_session (id int PRIMARY KEY, "
                                "db text DEFAULT current_database(), "
                                "application text DEFAULT public.dravik_seen_application(), "
                                "role text DEFAULT current_user)");
    }
    static QString inDb(const QString& dbName)
    {
        QString quoted = dbName;
        quoted.replace("\\", "\\\\").replace("'", "\\'");
        return "dbname='" + quoted + "'";
    }

    // Runs the action with db = "${DB}" and the variable DB = db; on
    // success *seen tells what the session saw (the writer: in dbName).
    RunResult run(const QString& db, const QString& dbName, Seen* seen)
    {
        h.params.variables.insert("DB", db);
        RunResult r;
        if (GetParam() == Side::Reader) {
            auto reader = pgtest::makeReader(&h.params,
                                             "SELECT current_database()::text, "
                                             "coalesce(public.dravik_seen_application(), '<none>'), "
                                             "current_user::text");
            reader->db = "${DB}";
            r = h.run(reader.get());
            if (r.rows.size() == 1 && r.rows[0].size() >= 3)
                *seen = Seen{r.rows[0][0].text, r.rows[0][1].text, r.rows[0][2].text};
            return r;
        }
        makeTable(dbName);
        auto w = pgwtest::makeWriter(me(), &h.params, "operation='3' table='seen_session'", {"id"});
        w->db = "${DB}";
        h.setInput({integerColumn("id")}, {{integer(1)}});
        r = h.run(w.get());
        bool ok = false;
        const QStringList fields = pgtest::server()
                                       .psqlAs(me().name, me().password, inDb(dbName),
                                               "SELECT db, coalesce(application, '<none>'), role FROM seen_session", &ok)
                                       .split('|');
        if (ok && fields.size() == 3)
            *seen = Seen{fields[0], fields[1], fields[2]};
        return r;
    }

    ActionHarness h;
};

std::string sideName(const ::testing::TestParamInfo<Side>& info)
{
    return info.param == Side::Reader ? "Reader" : "Writer";
}

} // namespace

TEST_P(ConnectionSettings, TheDatabaseSettingMayHoldConnectionSettings)
{
    const QString db = pgtest::server().db();
    const QString odd = "dravik it's a \"name\"";
    pgwtest::adminSql(QString("DROP DATABASE IF EXISTS \"dravik it's a \"\"name\"\"\""));
    pgwtest::adminSql(QString("CREATE DATABASE \"dravik it's a \"\"name\"\"\" OWNER %1").arg(me().name));
    pgtest::server().psqlAs(me().name, me().password, inDb(odd),
                            "CREATE OR REPLACE FUNCTION public.dravik_seen_application() RETURNS text LANGUAGE sql "
                            "AS $$SELECT application_name::text FROM pg_stat_activity WHERE pid = pg_backend_pid()$$");
    const struct {
        const char* name;
        QString value;
        QString dbName;      // the database reached
        QString application; // as pg_stat_activity shows it
    } cases[] = {
        {"a plain name", db, db, ""},
        {"a name with blanks and quotes", odd, odd, ""},
        {"key=value pairs", "dbname=" + db + " application_name=dravik_pairs", db, "dravik_pairs"},
        {"a quoted name in pairs", "dbname='dravik it\\'s a \"name\"' application_name=dravik_odd", odd, "dravik_odd"},
        {"ssl mode disable", "dbname=" + db + " sslmode=disable connect_timeout=10 application_name=dravik_ssl", db,
         "dravik_ssl"},
        {"a URI", "postgresql:///" + db + "?application_name=dravik_uri", db, "dravik_uri"},
        // The host, port and login settings win over the ones the text names.
        {"a URI naming another server and role",
         "postgresql://nobody@127.0.0.3:1/" + db + "?application_name=dravik_other", db, "dravik_other"},
        {"pairs naming another server and role",
         "host=127.0.0.3 port=1 user=nobody password=wrong dbname=" + db + " application_name=dravik_won", db,
         "dravik_won"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Seen seen;
        const RunResult r = run(c.value, c.dbName, &seen);
        EXPECT_FALSE(r.hasError) << pgtest::levelTexts(r).toStdString();
        ASSERT_EQ(r.rows.size(), 1) << pgtest::levelTexts(r).toStdString();
        EXPECT_EQ(seen.db, c.dbName);
        EXPECT_EQ(seen.application, c.application);
        EXPECT_EQ(seen.role, me().name);
    }
    pgwtest::adminSql(QString("DROP DATABASE IF EXISTS \"dravik it's a \"\"name\"\"\""));
}

TEST_P(ConnectionSettings, SettingsInTheDatabaseSettingAreObeyed)
{
    const QString db = pgtest::server().db();
    const struct {
        const char* name;
        QString value;
        QString refusal; // in the one message
    } cases[] = {
        // The test server takes no SSL sessions.
        {"ssl required", "dbname=" + db + " sslmode=require", "SSL"},
        {"ssl required in a URI", "postgresql:///" + db + "?sslmode=require", "SSL"},
        {"a database that does not exist", "dbname=dravik_no_such_db application_name=x",
         "database \"dravik_no_such_db\" does not exist"},
        {"a setting libpq does not know", "dbname=" + db + " no_such_setting=1", "no_such_setting"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Seen seen;
        const RunResult r = run(c.value, db, &seen);
        EXPECT_TRUE(r.hasError);
        EXPECT_EQ(r.runStatus, GlobalParameters::Failed);
        ASSERT_EQ(r.logTexts(1).size(), 1) << pgtest::levelTexts(r).toStdString();
        EXPECT_TRUE(r.logTexts(1)[0].startsWith("Connection to database failed: ")) << r.logTexts(1)[0].toStdString();
        EXPECT_TRUE(r.logTexts(1)[0].contains(c.refusal)) << r.logTexts(1)[0].toStdString();
        if (GetParam() == Side::Writer) {
            EXPECT_EQ(pgtest::server().psql("SELECT count(*) FROM seen_session"), "0") << "nothing was written";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BothActions, ConnectionSettings, ::testing::Values(Side::Reader, Side::Writer), sideName);

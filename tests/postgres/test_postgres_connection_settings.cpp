// A connection setting is only ever a value: a database name that looks like a
// connection string or a URI reaches the server as the name it is, for the
// reader and the writer alike, and chooses no other address or option.
#include "reader_fixture.h"
#include "test_postgres_writer_server.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace harness;

namespace {

// The test login, as a writer's role.
pgwtest::Role me()
{
    return pgwtest::Role{pgtest::server().user(), pgtest::server().password()};
}

// What the server logged since the object was made.
class LogText {
public:
    LogText() : offset(QFile(path()).size()) {}
    QString text() const
    {
        QFile f(path());
        if (!f.open(QIODevice::ReadOnly))
            return QString();
        f.seek(offset);
        return QString::fromUtf8(f.readAll());
    }

private:
    static QString path() { return pgtest::server().value("PG_DIR") + "/server.log"; }
    qint64 offset;
};

enum class Side { Reader, Writer };

class ConnectionSettings : public ::testing::TestWithParam<Side> {
protected:
    void SetUp() override { REQUIRE_PG_SERVER(); }

    // Runs the action with db = "${DB}" and the variable DB = db.
    RunResult run(const QString& db)
    {
        h.params.variables.insert("DB", db);
        if (GetParam() == Side::Reader) {
            auto r = pgtest::makeReader(&h.params, "SELECT current_database()::text");
            r->db = "${DB}";
            return h.run(r.get());
        }
        auto w = pgwtest::makeWriter(me(), &h.params, "operation='3' table='t'", {"id"});
        w->db = "${DB}";
        h.setInput({integerColumn("id")}, {{integer(1)}});
        return h.run(w.get());
    }

    ActionHarness h;
};

std::string sideName(const ::testing::TestParamInfo<Side>& info)
{
    return info.param == Side::Reader ? "Reader" : "Writer";
}

} // namespace

TEST_P(ConnectionSettings, ADatabaseNameThatLooksLikeConnectionSettingsIsOnlyAName)
{
    const QString db = pgtest::server().db();
    const struct {
        const char* guards;
        QString value;
    } cases[] = {
        {"another address", "dbname=" + db + " hostaddr=127.0.0.3"},
        {"another application name", "dbname=" + db + " application_name=chosen_by_variable"},
        {"another ssl mode", "dbname=" + db + " sslmode=require"},
        {"a URI", "postgresql://127.0.0.3/" + db},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.guards);
        const LogText log;
        const RunResult r = run(c.value);
        EXPECT_TRUE(r.rows.isEmpty());
        EXPECT_TRUE(r.hasError);
        EXPECT_EQ(r.runStatus, GlobalParameters::Failed);
        const QString refused = QString("database \"%1\" does not exist").arg(c.value);
        ASSERT_EQ(r.logTexts(1).size(), 1) << pgtest::levelTexts(r).toStdString();
        EXPECT_TRUE(r.logTexts(1)[0].startsWith("Connection to database failed: ")) << r.logTexts(1)[0].toStdString();
        EXPECT_TRUE(r.logTexts(1)[0].contains(refused)) << r.logTexts(1)[0].toStdString();
        // The server the settings name was asked for that database.
        EXPECT_TRUE(log.text().contains("FATAL:  " + refused)) << log.text().toStdString();
    }
}

TEST_P(ConnectionSettings, ADatabaseWhoseNameHoldsAnEqualsSignIsReached)
{
    const QString odd = "dravik name=odd";
    pgwtest::adminSql(QString("DROP DATABASE IF EXISTS \"%1\"").arg(odd));
    pgwtest::adminSql(QString("CREATE DATABASE \"%1\" OWNER %2").arg(odd, pgtest::server().user()));
    // psql reads its database argument as settings: give it the name as one.
    const QString inOdd = "dbname='" + odd + "'";
    pgtest::server().psqlAs(me().name, me().password, inOdd, "CREATE TABLE t (id int PRIMARY KEY)");
    const RunResult r = run(odd);
    EXPECT_FALSE(r.hasError) << pgtest::levelTexts(r).toStdString();
    ASSERT_EQ(r.rows.size(), 1);
    if (GetParam() == Side::Reader)
        EXPECT_EQ(r.rows[0][0], text(odd));
    else
        EXPECT_EQ(pgtest::server().psqlAs(me().name, me().password, inOdd, "SELECT id FROM t"), "1");
    pgwtest::adminSql(QString("DROP DATABASE IF EXISTS \"%1\"").arg(odd));
}

INSTANTIATE_TEST_SUITE_P(BothActions, ConnectionSettings, ::testing::Values(Side::Reader, Side::Writer), sideName);

// A stop from another thread while a statement runs on the server: a
// reader's connection is cut at once; a writer's waits for the server's
// answer to the cancel, so that what the statement did is known.
#include "postgres/connection_stop.h"
#include "postgres/libpq_engine.h"
#include "postgres/libpq_result.h"
#include "postgres/pg_test_server.h"

#include <QElapsedTimer>
#include <QThread>
#include <cstring>
#include <gtest/gtest.h>
#include <thread>

namespace {

PGconn* connect()
{
    const pgtest::Server& s = pgtest::server();
    const QByteArray host = s.host().toUtf8(), port = s.port().toUtf8(), user = s.user().toUtf8(),
                     password = s.password().toUtf8(), db = s.db().toUtf8();
    const char* keys[] = {"host", "port", "user", "password", "dbname", nullptr};
    const char* values[] = {host.constData(), port.constData(), user.constData(), password.constData(),
                            db.constData(), nullptr};
    return pq.PQconnectdbParams(keys, values, 0);
}

} // namespace

TEST(ConnectionStop, StopWhileAStatementRuns)
{
    REQUIRE_PG_SERVER();
    ASSERT_TRUE(openLibpqEngine());
    const struct {
        const char* name;
        ConnectionStop::Cut cut;
        bool answered;
    } cases[] = {
        {"reader: cut at once", ConnectionStop::Cut::AtOnce, false},
        {"writer: the server's answer comes", ConnectionStop::Cut::AtSecondStop, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PGconn* conn = connect();
        ASSERT_EQ(pq.PQstatus(conn), libpq::CONNECTION_OK) << pq.PQerrorMessage(conn);
        ConnectionStop stop;
        ASSERT_TRUE(stop.arm(conn, c.cut));
        ASSERT_EQ(pq.PQsendQuery(conn, "SELECT pg_sleep(20)"), 1);
        std::thread stopper([&] {
            QThread::msleep(200);
            stop.request();
        });
        QElapsedTimer timer;
        timer.start();
        const PgResult result(pq.PQgetResult(conn));
        stopper.join();
        EXPECT_LT(timer.elapsed(), 5000);
        const char* state = result ? pq.PQresultErrorField(result.get(), libpq::PG_DIAG_SQLSTATE) : nullptr;
        if (c.answered) {
            // 57014: canceled on the client's request; the session goes on.
            EXPECT_STREQ(state, "57014") << pq.PQerrorMessage(conn);
            EXPECT_EQ(pq.PQstatus(conn), libpq::CONNECTION_OK);
        } else {
            EXPECT_TRUE(state == nullptr || std::strcmp(state, "57014") != 0);
            EXPECT_NE(pq.PQstatus(conn), libpq::CONNECTION_OK);
        }
        stop.disarm();
        pq.PQfinish(conn);
    }
}

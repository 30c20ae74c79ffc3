// The ClickHouse reader against answers no server should give but proxies,
// cut connections and odd servers do: other statuses than 200, bodies cut
// inside a line, bodies in a content encoding, type lines that read like
// rows. None of them may come out as rows of a run that went well.
#include "clickhouse/scripted_server.h"

#include "clickhouse/reader/clickhouse_reader.h"
#include "support/action_harness.h"

#include <gtest/gtest.h>

#include <memory>

using namespace harness;

namespace {

struct Answer {
    const char* what;
    QByteArray body;
    int status;
    QStringList headers;
    QStringList rows;  // the first column of each row passed on
    QString error;     // the one error logged; empty: none, the run goes on
    int bufferSize = 10;
};

class ScriptedAnswers : public ::testing::Test {
protected:
    void check(const std::vector<Answer>& answers)
    {
        for (const Answer& a : answers) {
            ScriptedServer server;
            ASSERT_TRUE(server.start({server.answer(a.body, a.status, a.headers)})) << a.what;
            ClickHouseReader r(XMLNode::emptyNode(), &h.params);
            r.url = server.url();
            r.sql = QStringLiteral("SELECT 1");
            r.bufferSize = a.bufferSize;
            r.noWarning = true;
            const RunResult res = h.run(&r);
            QStringList rows;
            for (const Row& row : res.rows)
                rows.append(row[0].text);
            EXPECT_EQ(rows, a.rows) << a.what;
            EXPECT_EQ(res.logTexts(1).join('|').toStdString(), a.error.toStdString()) << a.what;
            EXPECT_EQ(res.runStatus, a.error.isEmpty() ? GlobalParameters::Running : GlobalParameters::Failed)
                << a.what;
            EXPECT_EQ(server.requests().size(), 1) << a.what << ": never sent again";
        }
    }

    ActionHarness h;
};

// A redirect is not followed (the statement would go elsewhere, or be sent
// again): like any status but 200 it fails the run, naming the status and
// where it pointed.
TEST_F(ScriptedAnswers, StatusOtherThan200FailsWithTheStatus)
{
    const QByteArray moved = "<html><head><title>302 Found</title></head>\n<body>Moved</body></html>\n";
    check({
        {"200", "n\nUInt8\n1\n", 200, {}, {"1"}, ""},
        {"301 to https", moved, 301, {"Location: https://ch.example:8443/?query="}, {},
         "ClickHouse Error: HTTP status 301, pointing to 'https://ch.example:8443/?query=': <html><head><title>302 "
         "Found</title></head>\n<body>Moved</body></html>"},
        {"302 with a page", moved, 302, {"Location: https://ch.example:8443/"}, {},
         "ClickHouse Error: HTTP status 302, pointing to 'https://ch.example:8443/': <html><head><title>302 "
         "Found</title></head>\n<body>Moved</body></html>"},
        {"307 without a body", "", 307, {"Location: http://other:8123/"}, {},
         "ClickHouse Error: HTTP status 307, pointing to 'http://other:8123/'."},
        {"a redirect naming a password", "", 302, {"Location: https://ann:Secret7@ch.example/"}, {},
         "ClickHouse Error: HTTP status 302, pointing to 'https://ann:***@ch.example/'."},
        {"500 with a body that reads like rows", "n\nUInt8\n1\n", 500, {}, {},
         "ClickHouse Error: HTTP status 500: n\nUInt8\n1"},
        {"203 from a proxy", "n\nUInt8\n1\n", 203, {}, {}, "ClickHouse Error: HTTP status 203: n\nUInt8\n1"},
    });
}

// A body must end with a line feed (an empty one is a result without rows);
// one in a content encoding the reader did not ask for is no text; the line
// after the names is their types when it gives a type name for each.
TEST_F(ScriptedAnswers, CutOrUnreadableBodiesFail)
{
    const QString cutAfter1 = "ClickHouse Error: the answer ends without a line feed, inside the line after row 1 "
                              "('%1'): it was cut; the rows before it were passed on.";
    QByteArray acrossBuffers = "v\nString\n";
    acrossBuffers += QByteArray((1 << 20) - 9 - 10, 'a') + '\n';
    acrossBuffers += QByteArray(30, 'z');
    const QByteArray gzip("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03\x4b\xcc\x03\x00", 14);
    check({
        {"an empty answer", "", 200, {}, {}, ""},
        {"the names only", "id\tname\n", 200, {}, {}, ""},
        {"cut inside the last row", "id\tname\nUInt8\tString\n1\tAnvil\n2\tAn", 200, {}, {"1"},
         cutAfter1.arg("2\tAn")},
        {"Content-Length ends inside the last row", "id\tname\nUInt8\tString\n1\tAnvil\n2\tAn", 200,
         {"Content-Length: 33"}, {"1"}, cutAfter1.arg("2\tAn")},
        {"cut across the buffers", acrossBuffers, 200, {}, {QString((1 << 20) - 19, QLatin1Char('a'))},
         cutAfter1.arg(QString(30, QLatin1Char('z'))), 1},
        {"cut inside the names", "id\tna", 200, {}, {},
         "ClickHouse Error: the answer ends without a line feed, inside its first line: 'id\tna'."},
        {"not the server's answer", "Ok.", 200, {}, {},
         "ClickHouse Error: the answer ends without a line feed, inside its first line: 'Ok.'."},
        {"cut inside the types", "id\tname\nUInt8\tStr", 200, {}, {},
         "ClickHouse Error: the answer ends without a line feed, inside the line after row 0 ('UInt8\tStr'): it was "
         "cut; the rows before it were passed on."},
        {"gzip", gzip, 200, {"Content-Encoding: gzip"}, {},
         "ClickHouse Error: the answer came in the content encoding 'gzip' (HTTP status 200), which was not asked "
         "for."},
        {"types in lower case", "flag\tname\nbool\tnullable(String)\ntrue\tx\n", 200, {}, {"true"}, ""},
        {"types of every kind", "a\tb\tc\tn\nDateTime64(3, \\'UTC\\')\tArray(Tuple(a String, b UInt8))\tEnum8(\\'x(\\' = 1)\t"
         "_Private\n1\t2\t3\t4\n", 200, {}, {"1"}, ""},
        {"no types: the line is a row", "id\tname\n1\tx\n2\ty\n", 200, {}, {"1", "2"}, ""},
        {"fewer fields than names: a row", "id\tname\nUInt8\n1\tx\n", 200, {}, {"UInt8", "1"}, ""},
        {"the server says types, gives none", "id\tname\n1\tx\n", 200,
         {"X-ClickHouse-Format: TabSeparatedWithNamesAndTypes"}, {},
         "ClickHouse Error: the line after the 2 column names does not give their types: '1\tx'."},
        {"the server says types, gives them", "id\tname\nUInt8\tString\n1\tx\n", 200,
         {"X-ClickHouse-Format: TabSeparatedWithNamesAndTypes"}, {"1"}, ""},
    });
}

// A result without rows still has its columns: the output gets them (a
// file written from it has its header line).
TEST_F(ScriptedAnswers, ResultWithoutRowsKeepsItsColumns)
{
    struct Case {
        const char* what;
        QByteArray body;
        QStringList columns;
    };
    for (const Case& c : {Case{"names and types", "id\tname\nUInt8\tString\n", {"id", "name"}},
                          Case{"names only", "id\tname\n", {"id", "name"}}, Case{"an empty answer", "", {}}}) {
        ScriptedServer server;
        ASSERT_TRUE(server.start({server.answer(c.body)}));
        ClickHouseReader r(XMLNode::emptyNode(), &h.params);
        r.url = server.url();
        r.sql = QStringLiteral("SELECT 1");
        const RunResult res = h.run(&r);
        EXPECT_TRUE(res.rows.isEmpty()) << c.what;
        EXPECT_EQ(res.columnNames, c.columns) << c.what;
        EXPECT_EQ(res.logTexts(2), QStringList{"ClickHouse: No rows?"}) << c.what;
        EXPECT_EQ(res.runStatus, GlobalParameters::Running) << c.what;
    }
}

} // namespace

// The ClickHouse reader against a scripted HTTP server that answers as a
// current server release does, and breaks in the ways a real one will not on
// demand: the request it sends, server errors, retries, broken and stalled
// transfers, lines across and beyond the buffers.
#include "clickhouse/scripted_server.h"

#include "clickhouse/reader/clickhouse_reader.h"
#include "clickhouse/transport/curl_engine.h"
#include "support/action_harness.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

using namespace harness;

namespace {

// Each test gets its own harness and scripted server. The usual path is to start the server with a
// list of answers, make a reader for its address, run it through the harness, and then compare the
// collected rows and log with the requests the server recorded. Log texts are fetched by level: 1
// for errors, 2 for warnings, 4 for debug output.
class ScriptedReader : public ::testing::Test {
protected:
    // Starts from an empty node, so a reader has its default settings apart from address and
    // statement, and a test sets the rest before the run. The reader points to the harness
    // parameters and must not outlive the fixture.
    std::unique_ptr<ClickHouseReader> reader(const QString& url, const QString& sql = QStringLiteral("SELECT 1"))
    {
        auto r = std::make_unique<ClickHouseReader>(XMLNode::emptyNode(), &h.params);
        r->url = url;
        r->sql = sql;
        return r;
    }
    // Serves body to every request and runs a reader on it.
    RunResult runOn(const QByteArray& body, int bufferSize = 10, bool trim = true)
    {
        // Uses the fixture's own server; tests that need several servers create local ones
        // instead. The reader ends with this call, but the result keeps its rows and log.
        EXPECT_TRUE(server.start({server.answer(body)}));
        auto r = reader(server.url());
        r->bufferSize = bufferSize;
        r->trim = trim;
        return h.run(r.get());
    }

    ActionHarness h;
    ScriptedServer server;
};

TEST_F(ScriptedReader, SendsTheStatementWithTheClickHouseHeaders)
{
    // One answer is enough for the two runs below, because the server goes on giving it.
    ASSERT_TRUE(server.start({server.answer("a\tb\nString\tUInt8\n1\t2\n")}));
    auto r = reader(server.url(), "SELECT\t'x' AS a,\t2 AS b");
    // The literal is split because a, d and e are hexadecimal digits and would otherwise be read
    // as part of the escape.
    r->login = QString::fromUtf8("r\xC3\xA9" "ader");
    r->password = "k:1";
    RunResult res = h.run(r.get());
    EXPECT_TRUE(res.log.isEmpty());
    ASSERT_EQ(res.rows.size(), 1);
    EXPECT_EQ(res.columnNames, (QStringList{"a", "b"}));
    // The same reader runs again with two settings turned: without readOnly the request becomes a
    // POST, and authentication mode 1 replaces the ClickHouse user and key headers with Basic
    // authentication.
    r->readOnly = false;
    r->authenMode = 1;
    res = h.run(r.get());
    ASSERT_EQ(res.rows.size(), 1);

    const QList<QJsonObject> requests = server.requests();
    ASSERT_EQ(requests.size(), 2);
    const QJsonObject get = requests[0];
    EXPECT_EQ(get["method"].toString(), "GET");
    EXPECT_EQ(get["target"].toString(), "/?query=&default_format=TabSeparatedWithNamesAndTypes");
    // The statement travels in the body even with GET, which is why the query parameter in the
    // target is empty.
    EXPECT_EQ(get["body"].toString(), "SELECT\t'x' AS a,\t2 AS b") << "a TAB is sent as it stands";
    const QJsonObject headers = get["headers"].toObject();
    // The name is sent as UTF-8, and the recorded header has one character per byte, so the two
    // bytes of the accented letter are expected as two Latin-1 characters.
    EXPECT_EQ(headers["x-clickhouse-user"].toString(), QString::fromLatin1("r\xC3\xA9" "ader"));
    EXPECT_EQ(headers["x-clickhouse-key"].toString(), "k:1");
    EXPECT_EQ(headers["x-clickhouse-format"].toString(), "TSVWithNamesAndTypes");
    EXPECT_FALSE(headers.contains("authorization"));

    const QJsonObject post = requests[1];
    EXPECT_EQ(post["method"].toString(), "POST");
    const QJsonObject basic = post["headers"].toObject();
    // The password contains a colon itself. That is allowed, as Basic authentication splits at the
    // first colon and only the user name must be free of them.
    EXPECT_EQ(basic["authorization"].toString(), "Basic " + QByteArray("r\xC3\xA9" "ader:k:1").toBase64());
    EXPECT_EQ(basic["x-clickhouse-format"].toString(), "TSVWithNamesAndTypes");
    EXPECT_FALSE(basic.contains("x-clickhouse-user"));
}

// The column types come with the names: a statement that asks for names
// only is sent asking for the types too; any other statement as it stands.
// A statement that asks for the types itself gets their line as a row.
TEST_F(ScriptedReader, StatementAsSentAsksForTheColumnTypes)
{
    struct Case {
        const char* what;
        QString sql;
        QString sent;
        QStringList rows; // of the one column
    };
    const QStringList one{"1"};
    const std::vector<Case> cases{
        {"names format", "SELECT 1 AS a FORMAT TSVWithNames", "SELECT 1 AS a FORMAT TabSeparatedWithNamesAndTypes", one},
        {"long name, lower-case keyword, semicolon", "SELECT 1 AS a format TabSeparatedWithNames;",
         "SELECT 1 AS a format TabSeparatedWithNamesAndTypes;", one},
        {"comment after the format", "SELECT 1 AS a FORMAT TSVWithNames -- names\n",
         "SELECT 1 AS a FORMAT TabSeparatedWithNamesAndTypes -- names\n", one},
        {"the words in a string are no format", "SELECT 'FORMAT TSVWithNames' AS a",
         "SELECT 'FORMAT TSVWithNames' AS a", one},
        {"a column named like the format", "SELECT 1 AS TSVWithNames", "SELECT 1 AS TSVWithNames", one},
        {"the format with types, asked for", "SELECT 1 AS a FORMAT TSVWithNamesAndTypes",
         "SELECT 1 AS a FORMAT TSVWithNamesAndTypes", {"UInt8", "1"}},
        {"the format with types, long name", "SELECT 1 AS a FORMAT TabSeparatedWithNamesAndTypes;",
         "SELECT 1 AS a FORMAT TabSeparatedWithNamesAndTypes;", {"UInt8", "1"}},
        {"format before the settings", "SELECT 1 AS a FORMAT TSVWithNames SETTINGS max_threads = 1",
         "SELECT 1 AS a FORMAT TabSeparatedWithNamesAndTypes SETTINGS max_threads = 1", one},
        {"a column named format", "SELECT format FROM t", "SELECT format FROM t", one},
    };
    ASSERT_TRUE(server.start({server.answer("a\nUInt8\n1\n")}));
    for (const Case& c : cases) {
        auto r = reader(server.url(), c.sql);
        const RunResult res = h.run(r.get());
        EXPECT_TRUE(res.log.isEmpty()) << c.what;
        EXPECT_EQ(res.columnNames, QStringList{"a"}) << c.what;
        QStringList rows;
        for (const Row& row : res.rows)
            rows.append(row[0].text);
        EXPECT_EQ(rows, c.rows) << c.what;
        EXPECT_EQ(server.requests().last()["body"].toString(), c.sent) << c.what;
    }
}

// A server that sends no types (the line after the names is no list of
// type names) loses no row: that line is the first row.
TEST_F(ScriptedReader, ResponseWithoutTypesLosesNoRow)
{
    // "1" and "x" are no type names, so the second line must be handed out as a row and not
    // skipped as a header.
    const RunResult res = runOn("a\tb\n1\tx\n2\ty\n");
    EXPECT_TRUE(res.log.isEmpty()) << res.log.value(0).text.toStdString();
    ASSERT_EQ(res.rows.size(), 2);
    EXPECT_EQ(texts(res.rows[0]), (QStringList{"1", "x"}));
    EXPECT_EQ(texts(res.rows[1]), (QStringList{"2", "y"}));
}

TEST_F(ScriptedReader, ServerErrorsAreReportedNeverParsedAsRows)
{
    struct Case {
        const char* what;
        int status;
        QStringList headers;
    };
    const QByteArray text = "Code: 62. DB::Exception: Syntax error: failed at position 1 ('SELEC'). (SYNTAX_ERROR)\n";
    // Either sign is enough: the exception header counts even with status 200, and an error status
    // counts without the header.
    for (const Case& c : {Case{"exception header with an error status", 500, {"X-ClickHouse-Exception-Code: 62"}},
                          Case{"exception header alone", 200, {"X-ClickHouse-Exception-Code: 62"}},
                          Case{"error status alone (older servers)", 400, {}}}) {
        // A server for each case starts with an empty list of requests, so a size of 1 below
        // proves that the error was not followed by another attempt.
        ScriptedServer s;
        ASSERT_TRUE(s.start({s.answer(text, c.status, c.headers)}));
        auto r = reader(s.url());
        const RunResult res = h.run(r.get());
        // The server's text is reported with its final line feed, whereas the proxy page further
        // down is reported without it.
        EXPECT_EQ(res.logTexts(1), QStringList{"ClickHouse Error: " + QString::fromUtf8(text)}) << c.what;
        EXPECT_EQ(res.runStatus, GlobalParameters::Failed) << c.what;
        EXPECT_TRUE(res.rows.isEmpty()) << c.what;
        EXPECT_EQ(s.requests().size(), 1) << c.what;
    }
    // A proxy's error page names no ClickHouse error: the status tells.
    for (int status : {502, 404}) {
        ScriptedServer s;
        ASSERT_TRUE(s.start({s.answer("<html>Bad Gateway</html>\n", status)}));
        auto r = reader(s.url());
        const RunResult res = h.run(r.get());
        EXPECT_EQ(res.logTexts(1),
                  QStringList{QString("ClickHouse Error: HTTP status %1: <html>Bad Gateway</html>").arg(status)});
        EXPECT_EQ(res.runStatus, GlobalParameters::Failed) << status;
        EXPECT_TRUE(res.rows.isEmpty()) << status;
        EXPECT_EQ(s.requests().size(), 1) << status;
    }
}

TEST_F(ScriptedReader, DebugLogsTheResponseHeaders)
{
    ASSERT_TRUE(server.start({server.answer("a\nUInt8\n1\n", 200, {"X-ClickHouse-Summary: {}"})}));
    auto r = reader(server.url());
    r->debug = true;
    const RunResult res = h.run(r.get());
    ASSERT_EQ(res.logTexts(4).size(), 1);
    // The log begins with the interim reply to the request body, and the headers of the real
    // answer follow in the same entry.
    EXPECT_TRUE(res.logTexts(4)[0].startsWith("ClickHouse Debug:HTTP/1.1 100 Continue")) << res.logTexts(4)[0].toStdString();
    EXPECT_TRUE(res.logTexts(4)[0].contains("X-ClickHouse-Summary: {}"));
}

TEST_F(ScriptedReader, RefusedConnectionFailsTheRunWithTheReason)
{
    auto r = reader(QStringLiteral("http://127.0.0.1:%1").arg(closedPort()));
    r->retry = 3; // three more after the first
    const RunResult res = h.run(r.get());
    EXPECT_TRUE(res.hasError);
    EXPECT_EQ(res.runStatus, GlobalParameters::Failed);
    ASSERT_EQ(res.logTexts(1).size(), 1);
    EXPECT_TRUE(res.logTexts(1)[0].startsWith("ClickHouse Error: cannot reach the server after 4 attempt(s): "))
        << res.logTexts(1)[0].toStdString();
    EXPECT_TRUE(res.logTexts(1)[0].contains("onnect")) << res.logTexts(1)[0].toStdString();
    EXPECT_TRUE(res.rows.isEmpty());
}

TEST_F(ScriptedReader, OnlyAFailureToConnectIsTriedAgain)
{
    // A reply dropped after the request arrived: the statement may have run.
    QJsonObject drop{{"drop", true}};
    ASSERT_TRUE(server.start({drop, server.answer("n\nUInt8\n1\n2\n")}));
    auto r = reader(server.url(), "INSERT INTO t SELECT 1");
    r->readOnly = false;
    r->retry = 5;
    RunResult res = h.run(r.get());
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_EQ(res.runStatus, GlobalParameters::Failed);
    ASSERT_EQ(res.logTexts(1).size(), 1);
    EXPECT_TRUE(res.logTexts(1)[0].startsWith("ClickHouse Error: the request failed: ")) << res.logTexts(1)[0].toStdString();
    EXPECT_TRUE(res.rows.isEmpty());

    // A refused connection is tried again retry times, after a growing
    // pause: 100, 200 and 400 ms before the second, third and fourth attempt.
    r = reader(QStringLiteral("http://127.0.0.1:%1").arg(closedPort()));
    r->retry = 3;
    QElapsedTimer timer;
    timer.start();
    res = h.run(r.get());
    EXPECT_GE(timer.elapsed(), 700);
    EXPECT_LT(timer.elapsed(), 5000);
    ASSERT_EQ(res.logTexts(1).size(), 1);
    EXPECT_TRUE(res.logTexts(1)[0].startsWith("ClickHouse Error: cannot reach the server after 4 attempt(s): "))
        << res.logTexts(1)[0].toStdString();

    // A stop ends the pauses at once.
    r = reader(QStringLiteral("http://127.0.0.1:%1").arg(closedPort()));
    r->retry = 200;
    RunOptions options;
    options.stopAfterMs = 300;
    timer.restart();
    res = h.run(r.get(), options);
    EXPECT_LT(timer.elapsed(), 2000);
    EXPECT_TRUE(res.logTexts(1).isEmpty());
}

TEST_F(ScriptedReader, TransferCutAfterRowsArrivedFailsWithoutRetry)
{
    QByteArray body = "n\nUInt64\n";
    for (int i = 0; i < 20000; ++i)
        body += QByteArray::number(i) + '\n';
    QJsonObject cut = server.answer(body);
    // The header takes 9 bytes and the rows 0 to 9999 take 48890. The remaining 1101 bytes hold
    // 183 more rows of 6 bytes and the first 3 bytes of "10183", so 10183 rows are whole and "101"
    // must not appear as a row.
    cut.insert("cut_after", 50000);
    cut.insert("chunk", 10000);
    ASSERT_TRUE(server.start({cut}));
    auto r = reader(server.url());
    r->retry = 5;
    const RunResult res = h.run(r.get());
    ASSERT_EQ(res.logTexts(1).size(), 1);
    EXPECT_TRUE(res.logTexts(1)[0].startsWith("ClickHouse Error: the transfer broke off: "))
        << res.logTexts(1)[0].toStdString();
    EXPECT_EQ(res.runStatus, GlobalParameters::Failed);
    // The retry count of 5 is not used once data has arrived, since starting again would deliver
    // the same rows twice.
    EXPECT_EQ(server.requests().size(), 1);
    // Every whole line that arrived is a row; the line cut in two is none.
    const int whole = body.left(50000).count('\n') - 2;
    ASSERT_EQ(res.rows.size(), whole);
    for (int i = 0; i < res.rows.size(); ++i)
        ASSERT_EQ(res.rows[i][0].text, QString::number(i));
}

TEST_F(ScriptedReader, StopEndsAStalledTransferPromptly)
{
    // Stalled before the first buffer is full, and after rows were parsed.
    for (int stallAfter : {4, 1500000}) {
        ScriptedServer s;
        QByteArray body = "n\nUInt64\n";
        for (int i = 0; body.size() < 2000000; ++i)
            body += QByteArray::number(i) + '\n';
        QJsonObject stall = s.answer(body);
        stall.insert("stall_after", stallAfter);
        ASSERT_TRUE(s.start({stall}));
        auto r = reader(s.url());
        r->bufferSize = 1;
        RunOptions options;
        // Gives the second case time to deliver its rows before the stop; the limit of 4 seconds
        // includes this second.
        options.stopAfterMs = 1000;
        QElapsedTimer timer;
        timer.start();
        const RunResult res = h.run(r.get(), options);
        EXPECT_LT(timer.elapsed(), 4000) << stallAfter;
        EXPECT_TRUE(res.logTexts(1).isEmpty()) << stallAfter;
        EXPECT_FALSE(res.hasError) << stallAfter;
        if (stallAfter == 4)
            EXPECT_TRUE(res.rows.isEmpty());
        else
            EXPECT_GT(res.rows.size(), 100000);
    }
}

// Rows are passed on while the transfer goes on, not a buffer behind it:
// what arrived before the server stalls is out before the stop, also with
// buffers many times larger than what came.
TEST_F(ScriptedReader, RowsComeWhileTheTransferGoesOn)
{
    QByteArray body = "n\nUInt64\n";
    int sent = 0;
    for (; body.size() < 600000; ++sent)
        body += QByteArray::number(sent) + '\n';
    const int before = body.size();
    for (int i = 0; i < 1000; ++i)
        body += "more\n";
    QJsonObject stall = server.answer(body);
    stall.insert("stall_after", before);
    ASSERT_TRUE(server.start({stall}));
    auto r = reader(server.url());
    r->bufferSize = 10;
    RunOptions options;
    options.stopAfterMs = 3000;
    const RunResult res = h.run(r.get(), options);
    EXPECT_TRUE(res.logTexts(1).isEmpty());
    EXPECT_EQ(res.rows.size(), sent);
}

TEST_F(ScriptedReader, EmptyResponseWarns)
{
    const RunResult res = runOn("");
    EXPECT_TRUE(res.hasWarning);
    EXPECT_EQ(res.logTexts(2), QStringList{"ClickHouse: No rows?"});
    // An empty answer is only worth a warning; the run status must not change to failed.
    EXPECT_EQ(res.runStatus, GlobalParameters::Running);
}

TEST_F(ScriptedReader, RowsCrossFromBufferToBufferAndBack)
{
    // About 5 MB in 1 MB buffers, lines of uneven length, sent in odd pieces:
    // lines cross from A to B and from B to A many times.
    QByteArray body = "id\ttext\tnull\nUInt64\tString\tNullable(String)\n";
    QVector<QString> expected;
    for (int i = 0; body.size() < 5 * (1 << 20); ++i) {
        // The lengths jump between 100 and 3099 letters, for example 100 for row 0 and 2019 for
        // row 1. Each text ends with an escaped TAB and a two-byte letter, so a border can also
        // fall inside an escape or a character.
        const QByteArray t = QByteArray(100 + (i * 7919) % 3000, char('a' + i % 26)) + "\\t\xC3\xA9";
        body += QByteArray::number(i) + '\t' + t + "\t\\N\n";
        // The two characters of the escape stand for one real TAB in the value.
        expected.append(QString::fromUtf8(QByteArray(t).replace("\\t", "\t")));
    }
    QJsonObject pieces = server.answer(body);
    // 7777 does not divide the buffer size, so the pieces end at ever different places in a
    // buffer.
    pieces.insert("chunk", 7777);
    ASSERT_TRUE(server.start({pieces}));
    auto r = reader(server.url());
    r->bufferSize = 1;
    r->trim = false;
    const RunResult res = h.run(r.get());
    EXPECT_TRUE(res.log.isEmpty()) << res.log.value(0).text.toStdString();
    EXPECT_TRUE(res.trap.isEmpty());
    ASSERT_EQ(res.rows.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(res.rows[i][0].text, QString::number(i));
        ASSERT_EQ(res.rows[i][1].text, expected[i]) << i;
        // The unquoted \N is a null and must not arrive as text.
        ASSERT_EQ(res.rows[i][2].kind, Value::Null);
    }
}

TEST_F(ScriptedReader, LinesLongerThanABufferStopTheRun)
{
    // The middle line is three times the size of a buffer. The row before it is delivered, and the
    // run ends there, without skipping ahead to the line after it.
    QByteArray body = "v\nString\nshort\n" + QByteArray(3 << 20, 'x') + "\nafter\n";
    RunResult res = runOn(body, 1);
    EXPECT_EQ(res.logTexts(1), QStringList{"ClickHouse Error2: memory buffer too small: enlarge buffer."});
    EXPECT_EQ(res.runStatus, GlobalParameters::Failed);
    ASSERT_EQ(res.rows.size(), 1);
    EXPECT_EQ(res.rows[0][0].text, "short");

    ScriptedServer longHeader;
    // Here the names line itself is too long. That is found at another step, hence the message
    // without the 2.
    ASSERT_TRUE(longHeader.start({longHeader.answer(QByteArray(2 << 20, 'h') + "\n1\n")}));
    auto r = reader(longHeader.url());
    r->bufferSize = 1;
    res = h.run(r.get());
    EXPECT_EQ(res.logTexts(1), QStringList{"ClickHouse Error: memory buffer too small: enlarge buffer."});
    EXPECT_EQ(res.runStatus, GlobalParameters::Failed);
}

TEST_F(ScriptedReader, BufferSizeOutOfRangeIsAClearError)
{
    // Covers both sides of the range, with 512 as the first value beyond it. The message names the
    // size and not a failed connection, so the check comes before any attempt to reach the
    // address.
    for (int size : {0, -1, 512, 100000}) {
        auto r = reader(QStringLiteral("http://127.0.0.1:1"));
        r->bufferSize = size;
        const RunResult res = h.run(r.get());
        EXPECT_EQ(res.logTexts(1),
                  QStringList{QString("ClickHouse Error: bufferSize must be between 1 and 511 (MB), not %1.").arg(size)});
        EXPECT_EQ(res.runStatus, GlobalParameters::Failed);
    }
}

TEST_F(ScriptedReader, MissingLibraryIsReported)
{
    // An engine of the test's own, so that a failed opening can be observed without touching any
    // other. It must outlive the reader that is pointed at it.
    CurlEngine missing;
    EXPECT_FALSE(openCurlEngine(missing, QStringLiteral("/nonexistent-folder")));
    EXPECT_EQ(missing.curl_easy_init, nullptr);
    auto r = reader(QStringLiteral("http://127.0.0.1:1"));
    // Engine and folder are both replaced, so the run cannot load the library from elsewhere and
    // has to stop with the loading error.
    r->curlEngine = &missing;
    r->curlFolder = QStringLiteral("/nonexistent-folder");
    const RunResult res = h.run(r.get());
    EXPECT_EQ(res.logTexts(1), QStringList{"ERROR loading curl engine"});
    EXPECT_EQ(res.runStatus, GlobalParameters::Failed);
    EXPECT_TRUE(res.hasError);
    EXPECT_TRUE(res.rows.isEmpty());

    CurlEngine loaded;
    // The last argument no longer matters once an engine is loaded, as the repeated call with the
    // bad folder shows below.
    EXPECT_TRUE(openCurlEngine(loaded, QStringLiteral(DRAVIK_APP_DIR)));
    EXPECT_TRUE(loaded.curl_easy_init && loaded.complete());
    EXPECT_TRUE(openCurlEngine(loaded, QStringLiteral("/nonexistent-folder"))) << "loaded once, kept";
}

TEST_F(ScriptedReader, ErrorAppendedAfterRowsFailsTheRun)
{
    QByteArray rows = "n\nUInt64\n";
    for (int i = 0; i < 1000; ++i)
        rows += QByteArray::number(i) + '\n';
    struct Case {
        const char* what;
        QByteArray tail;
        QStringList headers;
        QString message;
    };
    // An error that occurs while rows are being sent arrives as text behind them, with status 200.
    // With a tag in the headers the error stands between markers; without one it is recognised by
    // its wording at the end of the answer.
    const std::vector<Case> cases{
        {"current release, untagged",
         "Code: 395. DB::Exception: Value passed to 'throwIf' function is non-zero. (FUNCTION_THROW_IF_VALUE_IS_NON_ZERO)\n",
         {},
         "ClickHouse Error: Code: 395. DB::Exception: Value passed to 'throwIf' function is non-zero. "
         "(FUNCTION_THROW_IF_VALUE_IS_NON_ZERO)"},
        {"current release, tagged, cut mid-line",
         "100\t12__exception__PU1FNUFH98\nCode: 395. DB::Exception: boom\nsecond line\n"
         "44 PU1FNUFH98__exception__\n",
         {"X-ClickHouse-Exception-Tag: PU1FNUFH98"},
         "ClickHouse Error: Code: 395. DB::Exception: boom\nsecond line"},
    };
    for (const Case& c : cases) {
        ScriptedServer s;
        ASSERT_TRUE(s.start({s.answer(rows + c.tail, 200, c.headers)}));
        auto r = reader(s.url());
        const RunResult res = h.run(r.get());
        EXPECT_EQ(res.logTexts(1), QStringList{c.message}) << c.what;
        EXPECT_EQ(res.runStatus, GlobalParameters::Failed) << c.what;
        ASSERT_EQ(res.rows.size(), 1000) << c.what;
        // The rows before the error stay delivered although the run fails.
        EXPECT_EQ(res.rows.last()[0].text, "999") << c.what;
    }

    // Data that only reads like such an error, with rows after it, is rows.
    QByteArray body = "msg\nString\n";
    // What makes the difference is the position: 30 rows follow this line, so it is data, and 31
    // rows are expected.
    body += "Code: 60. DB::Exception: stored as data\n";
    for (int i = 0; i < 30; ++i)
        body += "row " + QByteArray::number(i) + '\n';
    ScriptedServer s;
    ASSERT_TRUE(s.start({s.answer(body)}));
    auto r = reader(s.url());
    const RunResult res = h.run(r.get());
    EXPECT_TRUE(res.log.isEmpty()) << res.log.value(0).text.toStdString();
    ASSERT_EQ(res.rows.size(), 31);
    EXPECT_EQ(res.rows[0][0].text, "Code: 60. DB::Exception: stored as data");
    EXPECT_EQ(res.rows[30][0].text, "row 29");
}

// Plain and secure HTTP only; an address without a scheme is plain HTTP, as
// for the curl program. A refusal names the whole address, its password
// hidden.
TEST_F(ScriptedReader, OnlyHttpAddressesAreUsed)
{
    QTemporaryDir dir;
    const QString target = dir.filePath("x");
    ASSERT_TRUE(server.start({server.answer("n\nUInt8\n1\n")}));
    const QString hostPort = server.url().mid(7);
    struct Case {
        const char* what;
        QString url;
        QString refusal; // empty: the row comes
    };
    const auto refused = [](const QString& shown) {
        return "ClickHouse Error: only http:// and https:// server addresses are allowed, not '" + shown + "'.";
    };
    const std::vector<Case> cases{
        {"plain HTTP", server.url(), ""},
        {"the scheme in capitals", "HTTP://" + hostPort, ""},
        {"no scheme: plain HTTP", hostPort, ""},
        {"no scheme, spaces around", "  " + hostPort + " ", ""},
        {"no scheme, host name", "localhost:" + hostPort.section(':', 1), ""},
        {"no scheme, a user and an empty password", "default:@" + hostPort, ""},
        {"a local file", "file://" + target + "#", refused("file://" + target + "#")},
        {"a local file, no slashes", "file:" + target, refused("file:" + target)},
        {"another protocol", "ftp://127.0.0.1:1/x#", refused("ftp://127.0.0.1:1/x#")},
        {"another protocol with a password", "ftp://ann:Secret7@127.0.0.1:1/x",
         refused("ftp://ann:***@127.0.0.1:1/x")},
        {"nothing", "", "ClickHouse Error: the server address is empty."},
    };
    for (const Case& c : cases) {
        const int before = server.requests().size();
        auto r = reader(c.url);
        r->readOnly = false;
        const RunResult res = h.run(r.get());
        if (c.refusal.isEmpty()) {
            EXPECT_TRUE(res.log.isEmpty()) << c.what << ": " << res.log.value(0).text.toStdString();
            ASSERT_EQ(res.rows.size(), 1) << c.what;
            EXPECT_EQ(res.rows[0][0].text, "1") << c.what;
            EXPECT_EQ(server.requests().size(), before + 1) << c.what;
            continue;
        }
        EXPECT_EQ(res.logTexts(1), QStringList{c.refusal}) << c.what;
        EXPECT_EQ(res.runStatus, GlobalParameters::Failed) << c.what;
        EXPECT_EQ(server.requests().size(), before) << c.what;
    }
    EXPECT_FALSE(QFile::exists(target));

    // A redirect to another protocol is not followed either.
    ScriptedServer redirecting;
    ASSERT_TRUE(redirecting.start({redirecting.answer("", 302, {"Location: file://" + target})}));
    auto r = reader(redirecting.url());
    r->readOnly = false;
    h.run(r.get());
    EXPECT_FALSE(QFile::exists(target));
}

TEST_F(ScriptedReader, StopBeforeTheFirstCallEndsTheRun)
{
    QJsonObject slow = server.answer("n\nUInt8\n1\n");
    // With 3 seconds between pieces of 2 bytes, a run that waited for the answer would exceed the
    // time limit below by far.
    slow.insert("pause_ms", 3000);
    slow.insert("chunk", 2);
    ASSERT_TRUE(server.start({slow}));
    auto r = reader(server.url());
    // The steps that the harness normally performs are made by hand here, because the stop has to
    // fall between the preparation and the first call of the compute function.
    h.params.runStatus = GlobalParameters::Running;
    ASSERT_EQ(r->init(), 0);
    r->setComputeFunction();
    // This is the stop. It comes before anyone is waiting, so it has to be remembered and not only
    // wake a sleeper.
    r->wakeAll();
    QElapsedTimer timer;
    timer.start();
    // The first call already reports the end with 1, and no row is ready after it.
    EXPECT_EQ(callComputeFunction(r.get()), 1);
    EXPECT_LT(timer.elapsed(), 500);
    EXPECT_FALSE(r->takeRowReady(0));
    r->close();
    // The stop was noticed before the connection was used, so the server never saw a request.
    EXPECT_TRUE(server.requests().isEmpty());
}

} // namespace

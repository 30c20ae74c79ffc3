// The ClickHouse writer with a recording stand-in for the curl program: the
// exact requests (statement, lines, batches, arguments, header lines), the
// statuses of the rows, and every failure message.
#include "clickhouse/fake_curl.h"

#include "clickhouse/writer/clickhouse_writer.h"
#include "clickhouse/transport/curl_program.h"
#include "host/main_ui.h"
#include "support/action_harness.h"

#include <QElapsedTimer>
#include <QDir>
#include <QFileInfo>
#include <sys/stat.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <memory>

using namespace harness;

namespace {

const QString kUrl = QStringLiteral("http://127.0.0.1:1");

class WriterRows : public ::testing::Test {
protected:
    std::unique_ptr<ClickHouseWriter> writer(const QString& table = QStringLiteral("tbl"))
    {
        auto w = std::make_unique<ClickHouseWriter>(XMLNode::emptyNode(), &h.params);
        w->url = kUrl;
        w->table = table;
        w->login = "u";
        w->password = "secret";
        w->curlProgramPath = curl.program();
        return w;
    }
    void threeColumns(const QVector<Row>& rows)
    {
        h.setInput({integerColumn("id"), textColumn("name"), numberColumn("v")}, rows);
    }
    QStringList statuses(const RunResult& res)
    {
        QStringList out;
        const int c = res.column("ClickHouse_Status_1");
        for (const Row& row : res.rows)
            out.append(c >= 0 ? row[c].text : QString());
        return out;
    }

    ActionHarness h;
    FakeCurl curl;
};

TEST_F(WriterRows, OneBatchHoldsTheStatementAndEveryLine)
{
    threeColumns({{integer(1), text("A\tb"), number(1.5)},
                  {integer(4294967295u), null(), number(-0.1)},
                  {integer(3), text(""), null()}});
    auto w = writer();
    const RunResult res = h.run(w.get());
    EXPECT_TRUE(res.log.isEmpty()) << res.log.value(0).text.toStdString();
    EXPECT_TRUE(res.trap.isEmpty()) << res.trap.toStdString();
    ASSERT_EQ(curl.requests(), 1);
    EXPECT_EQ(curl.body(1), "INSERT INTO tbl (\"id\",\"name\",\"v\") FORMAT TabSeparated\n"
                            "1\tA\\tb\t1.5\n"
                            "\\N\t\\N\t-0.1\n"
                            "3\t\t\\N\n");
    // The address and the header lines come from a configuration that only
    // the child can read, by a descriptor: no file is left behind.
    EXPECT_EQ(curl.arguments(1), (QStringList{"-gs", "--data-binary", "@-", "-K", "/dev/fd/3"}));
    EXPECT_EQ(curl.url(1), kUrl + "/?query=");
    EXPECT_EQ(curl.headers(1), "X-ClickHouse-User: u\nX-ClickHouse-Key: secret\n");
    EXPECT_EQ(curl.config(1, "proto"), QStringList{"=http,https"});
    EXPECT_EQ(curl.config(1, "proto-redir"), QStringList{"=http,https"});
    EXPECT_EQ(res.columnNames, (QStringList{"id", "name", "v", "ClickHouse_Status_1"}));
    EXPECT_EQ(statuses(res), (QStringList{"OK", "OK", "OK"}));
    EXPECT_EQ(res.rows[0][1], text("A\tb"));
    EXPECT_EQ(res.rows[1][1], null());
}

TEST_F(WriterRows, FullBuffersGoOutAsBatchesOfWholeLines)
{
    QVector<Row> rows;
    QByteArray allLines;
    for (int i = 0; i < 2500; ++i) {
        const QString name = QString(1000, QLatin1Char('a' + i % 26));
        rows.append({integer(i), text(name), number(i)});
        allLines += QByteArray::number(i) + '\t' + name.toLatin1() + '\t' + QByteArray::number(i) + '\n';
    }
    threeColumns(rows);
    auto w = writer();
    w->bufferSize = 1;
    const RunResult res = h.run(w.get());
    EXPECT_TRUE(res.log.isEmpty());
    ASSERT_EQ(curl.requests(), 3);
    const QByteArray head = "INSERT INTO tbl (\"id\",\"name\",\"v\") FORMAT TabSeparated\n";
    QByteArray sent;
    for (int n = 1; n <= 3; ++n) {
        const QByteArray body = curl.body(n);
        ASSERT_TRUE(body.startsWith(head));
        EXPECT_LE(body.size() - head.size(), 1 << 20);
        EXPECT_TRUE(body.endsWith('\n'));
        sent += body.mid(head.size());
    }
    EXPECT_EQ(sent, allLines);
    EXPECT_GT(curl.body(1).size(), (1 << 20) - 1100) << "a batch is sent only when the next line does not fit";
    EXPECT_EQ(statuses(res).count("OK"), 2500);
}

TEST_F(WriterRows, HeldRowsComeOutCellForCell)
{
    // Rows are held until their batch is answered: small ones by the
    // thousand, NULLs, and one row larger than a whole block of held rows.
    QVector<Row> rows;
    for (int i = 0; i < 4000; ++i) {
        const Value name = i % 11 == 0 ? null() : text(QString(1 + i % 700, QChar(0x41 + i % 26)) + QChar(0x20AC));
        rows.append({integer(uint32_t(i)), name, i % 5 == 0 ? null() : number(i / 7.0)});
        if (i == 2500)
            rows.append({integer(99999), text(QString(1300000, QChar(0xE9))), number(-1)});
    }
    threeColumns(rows);
    auto w = writer();
    w->bufferSize = 3;
    const RunResult res = h.run(w.get());
    EXPECT_TRUE(res.log.isEmpty()) << res.log.value(0).text.toStdString();
    EXPECT_TRUE(res.trap.isEmpty()) << res.trap.toStdString();
    EXPECT_GE(curl.requests(), 2);
    ASSERT_EQ(res.rows.size(), rows.size());
    for (int i = 0; i < rows.size(); ++i) {
        for (int c = 0; c < 3; ++c)
            ASSERT_EQ(res.rows[i][c], rows[i][c]) << "row " << i << ", column " << c;
        ASSERT_EQ(res.rows[i][3].text, "OK") << i;
    }
}

TEST_F(WriterRows, BasicAuthenticationAndExtraArguments)
{
    threeColumns({{integer(1), text("x"), number(2)}});
    auto w = writer();
    w->authenMode = 1;
    w->login = "l\u00e9";
    w->password = "p:w";
    w->curlParam = "--max-time 30 -H 'X-Extra: a b'";
    h.run(w.get());
    ASSERT_EQ(curl.requests(), 1);
    EXPECT_EQ(curl.headers(1), "Authorization: Basic " + QByteArray("l\xC3\xA9:p:w").toBase64() + "\n");
    const QStringList args = curl.arguments(1);
    EXPECT_EQ(args.mid(5), (QStringList{"--max-time", "30", "-H", "X-Extra: a b"}));
    EXPECT_FALSE(args.join(' ').contains("p:w"));
}

TEST_F(WriterRows, PasswordNeverOnTheCommandLine)
{
    threeColumns({{integer(1), text("x"), number(2)}});
    auto w = writer();
    w->password = "TopSecret42";
    h.params.variables.insert("PW", "FromVariable7");
    h.run(w.get());
    EXPECT_FALSE(curl.arguments(1).join(' ').contains("TopSecret42"));
    w = writer();
    w->password = "${PW}";
    h.run(w.get());
    ASSERT_EQ(curl.requests(), 2);
    EXPECT_FALSE(curl.arguments(2).join(' ').contains("FromVariable7"));
    EXPECT_TRUE(curl.headers(2).contains("X-ClickHouse-Key: FromVariable7\n"));

    // Nor a password written into the address.
    w = writer();
    w->url = "http://user:InTheUrl9@127.0.0.1:1";
    h.run(w.get());
    ASSERT_EQ(curl.requests(), 3);
    EXPECT_FALSE(curl.arguments(3).join(' ').contains("InTheUrl9"));
    EXPECT_EQ(curl.url(3), "http://user:InTheUrl9@127.0.0.1:1/?query=");
}

// An address without a scheme is plain HTTP, for the batches and the closing
// statement alike.
TEST_F(WriterRows, AddressWithoutSchemeIsPlainHttp)
{
    threeColumns({{integer(1), text("x"), number(2)}});
    auto w = writer();
    w->url = "127.0.0.1:1";
    w->runSQLClose = true;
    const RunResult res = h.run(w.get());
    EXPECT_TRUE(res.log.isEmpty()) << res.log.value(0).text.toStdString();
    EXPECT_EQ(statuses(res), QStringList{"OK"});
    ASSERT_EQ(curl.requests(), 2);
    EXPECT_EQ(curl.url(1), "http://127.0.0.1:1/?query=");
    EXPECT_TRUE(curl.url(2).startsWith("http://127.0.0.1:1/?query=OPTIMIZE")) << curl.url(2).toStdString();
}

// Bytes of memory the batch buffers hold now (their memory files).
qint64 batchMemory()
{
    qint64 total = 0;
    for (const QString& name : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::System)) {
        const QByteArray path = "/proc/self/fd/" + name.toLatin1();
        char target[256];
        const ssize_t n = ::readlink(path.constData(), target, sizeof target - 1);
        if (n <= 0 || !QByteArray(target, int(n)).contains("memfd:dravik-batch"))
            continue;
        struct stat st;
        if (::stat(path.constData(), &st) == 0)
            total += qint64(st.st_blocks) * 512;
    }
    return total;
}

// Every size the editor offers is taken; the memory comes as the rows need
// it, so that even the largest buffers cost little for a few rows.
TEST_F(WriterRows, LargestBufferTakesMemoryAsTheRowsNeedIt)
{
    for (int size : {511, 512, 4096, 200000}) {
        threeColumns({{integer(1), text("x"), number(2)}, {integer(2), text("y"), number(3)}});
        auto w = writer();
        w->bufferSize = size;
        qint64 held = -1;
        RunOptions options;
        options.afterCall = [&](const RunResult&) { held = std::max(held, batchMemory()); };
        const RunResult res = h.run(w.get(), options);
        EXPECT_TRUE(res.log.isEmpty()) << size << ": " << res.log.value(0).text.toStdString();
        EXPECT_EQ(statuses(res), (QStringList{"OK", "OK"})) << size;
        EXPECT_GT(held, 0) << size;
        EXPECT_LE(held, 4 << 20) << "two batch buffers of " << size << " MB for two rows";
        EXPECT_EQ(curl.body(curl.requests()), "INSERT INTO tbl (\"id\",\"name\",\"v\") FORMAT TabSeparated\n1\tx\t2\n2\ty\t3\n")
            << size;
    }
}

TEST_F(WriterRows, ColumnListOfOneExpressionIsExpandedAndSplit)
{
    threeColumns({{integer(1), text("x"), number(2)}});
    h.params.variables.insert("C", "v,id");
    auto w = writer();
    w->writeAllColumns = false;
    w->updateCols = QStringList{">${C}"};
    const RunResult res = h.run(w.get());
    EXPECT_TRUE(res.log.isEmpty()) << res.log.value(0).text.toStdString();
    ASSERT_EQ(curl.requests(), 1);
    EXPECT_EQ(curl.body(1), "INSERT INTO tbl (\"v\",\"id\") FORMAT TabSeparated\n2\t1\n");
}

TEST_F(WriterRows, RowSelectionSkipsRowsAndSendsOnlySelectedOnes)
{
    h.setInput({integerColumn("id"), textColumn("keep")},
               {{integer(1), text("n")}, {integer(2), text("n")}, {integer(3), text("y")}, {integer(4), text("n")},
                {integer(5), text("y")}});
    auto w = writer();
    w->writeAllRows = false;
    w->testCol = "keep";
    w->testValue = "y";
    w->writeAllColumns = false;
    w->updateCols = QStringList{"id"};
    const RunResult res = h.run(w.get());
    EXPECT_TRUE(res.log.isEmpty());
    EXPECT_EQ(statuses(res), (QStringList{"SKIPPED", "SKIPPED", "OK", "SKIPPED", "OK"}));
    ASSERT_EQ(curl.requests(), 1);
    EXPECT_EQ(curl.body(1), "INSERT INTO tbl (\"id\") FORMAT TabSeparated\n3\n5\n");
    EXPECT_EQ(res.rows[0][0], integer(1));
}

// The tested cell compares as its text: numbers in their shortest exact
// form, NULL as an empty text.
TEST_F(WriterRows, RowSelectionComparesEveryCellKindAsText)
{
    const struct {
        const char* guards;
        QString column, value;
        QStringList statuses;
    } cases[] = {
        {"integer value", "id", "2", {"SKIPPED", "OK", "SKIPPED"}},
        {"integer with a leading zero matches nothing", "id", "02", {"SKIPPED", "SKIPPED", "SKIPPED"}},
        {"number in shortest form", "amount", "0.1", {"OK", "SKIPPED", "SKIPPED"}},
        {"number written longer matches nothing", "amount", "0.10", {"SKIPPED", "SKIPPED", "SKIPPED"}},
        {"NULL number is the empty text", "amount", "", {"SKIPPED", "SKIPPED", "OK"}},
        {"NULL and empty text both are the empty text", "note", "", {"SKIPPED", "OK", "OK"}},
        {"text is case-sensitive", "note", "A", {"SKIPPED", "SKIPPED", "SKIPPED"}},
    };
    for (const auto& c : cases) {
        h.setInput({integerColumn("id"), numberColumn("amount"), textColumn("note")},
                   {{integer(1), number(0.1), text("a")}, {integer(2), number(1e21), text("")},
                    {integer(3), null(), null()}});
        auto w = writer();
        w->writeAllRows = false;
        w->testCol = c.column;
        w->testValue = c.value;
        const RunResult res = h.run(w.get());
        EXPECT_EQ(statuses(res), c.statuses) << c.guards;
    }
}

TEST_F(WriterRows, NoSelectedRowAndNoInputMakeNoRequest)
{
    h.setInput({textColumn("keep")}, {{text("n")}, {text("n")}});
    auto w = writer();
    w->writeAllRows = false;
    w->testCol = "keep";
    w->testValue = "y";
    w->runSQLClose = true;
    RunResult res = h.run(w.get());
    EXPECT_EQ(statuses(res), (QStringList{"SKIPPED", "SKIPPED"}));
    EXPECT_EQ(curl.requests(), 0);

    h.setInput({textColumn("keep")}, {});
    w = writer();
    w->runSQLClose = true;
    res = h.run(w.get());
    EXPECT_TRUE(res.rows.isEmpty());
    EXPECT_TRUE(res.log.isEmpty());
    EXPECT_EQ(curl.requests(), 0);
}

TEST_F(WriterRows, ClosingStatementUsesTheTrimmedTableName)
{
    h.setInput({textColumn("a\"b")}, {{text("v")}});
    auto w = writer(" db.t ");
    w->allowStrangeChars = true;
    w->runSQLClose = true;
    const RunResult res = h.run(w.get());
    EXPECT_TRUE(res.log.isEmpty());
    ASSERT_EQ(curl.requests(), 2);
    EXPECT_EQ(curl.body(1), "INSERT INTO  db.t  (\"a\\\"b\") FORMAT TabSeparated\nv\n");
    EXPECT_EQ(curl.arguments(2), (QStringList{"-gs", "--data-binary", "", "-K", "/dev/fd/3"}));
    EXPECT_EQ(curl.url(2), kUrl + "/?query=OPTIMIZE%20TABLE%20db.t%20%3B");
    EXPECT_EQ(curl.body(2), "");
}

TEST_F(WriterRows, SetUpFailuresStopWithTheirMessage)
{
    struct Case {
        const char* what;
        std::function<void(ClickHouseWriter&)> change;
        QVector<Column> columns;
        QString message;
    };
    const QVector<Column> plain{textColumn("a"), textColumn("b")};
    const std::vector<Case> cases{
        {"test column missing",
         [](ClickHouseWriter& w) {
             w.writeAllRows = false;
             w.testCol = "nope";
         },
         plain, "\nERROR upsertPostGre: cannot find column 'nope' to test\n"},
        {"strange column name", [](ClickHouseWriter&) {}, {textColumn("a b")},
         "ERROR: column name 'a b' contains a ' ','-',''','\"' char.\n"},
        {"a column named key", [](ClickHouseWriter& w) { w.allowStrangeChars = true; }, {textColumn("Key")},
         "ERROR: one column is named 'key'.\n"},
        {"no column chosen", [](ClickHouseWriter& w) { w.writeAllColumns = false; }, plain,
         "ERROR: no column to insert?"},
        {"chosen column missing",
         [](ClickHouseWriter& w) {
             w.writeAllColumns = false;
             w.updateCols = QStringList{"a", "c"};
         },
         plain, "ERROR: column 'c' not found.\n"},
        {"empty table name", [](ClickHouseWriter& w) { w.table = "${EMPTY}"; }, plain,
         "An error occurred while initializing the Action upsertPostGre:\nThe TableName is empty."},
        {"buffer size of none", [](ClickHouseWriter& w) { w.bufferSize = 0; }, plain,
         "ERROR: bufferSize must be between 1 and 200000 (MB), not 0."},
        {"buffer size beyond the bound", [](ClickHouseWriter& w) { w.bufferSize = 200001; }, plain,
         "ERROR: bufferSize must be between 1 and 200000 (MB), not 200001."},
        {"an address of another protocol", [](ClickHouseWriter& w) { w.url = "file:///etc/passwd#"; }, plain,
         "ERROR: only http:// and https:// server addresses are allowed, not 'file:///etc/passwd#'."},
        {"another protocol, a password in the address",
         [](ClickHouseWriter& w) { w.url = "ftp://ann:Secret7@10.0.0.1/x"; }, plain,
         "ERROR: only http:// and https:// server addresses are allowed, not 'ftp://ann:***@10.0.0.1/x'."},
        {"an input column named twice", [](ClickHouseWriter&) {}, {textColumn("a"), textColumn("a")},
         "ERROR: column 'a' is named twice: each column can be written once only.\n"},
        {"a chosen column named twice",
         [](ClickHouseWriter& w) {
             w.writeAllColumns = false;
             w.updateCols = QStringList{"b", "a", "b"};
         },
         plain, "ERROR: column 'b' is named twice: each column can be written once only.\n"},
        {"a table setting that is more than a table",
         [](ClickHouseWriter& w) { w.table = "t (a) SELECT * FROM loot --"; }, plain,
         "ERROR: the table 't (a) SELECT * FROM loot --' is not a table name (a name or database.name, each part "
         "plain or quoted)."},
    };
    h.params.variables.insert("EMPTY", "");
    for (const Case& c : cases) {
        h.setInput(c.columns, {{text("1"), text("2")}});
        auto w = writer();
        c.change(*w);
        const RunResult res = h.run(w.get());
        EXPECT_EQ(res.logTexts(1), QStringList{c.message}) << c.what;
        EXPECT_EQ(res.runStatus, GlobalParameters::Failed) << c.what;
        EXPECT_TRUE(res.rows.isEmpty()) << c.what;
    }
    EXPECT_EQ(curl.requests(), 0);
}

TEST_F(WriterRows, ConnectionErrorsAreRetriedServerErrorsAreNot)
{
    threeColumns({{integer(1), text("x"), number(2)}});
    curl.setExitCode(7);
    auto w = writer();
    w->retry = 2;
    RunResult res = h.run(w.get());
    EXPECT_EQ(curl.requests(), 3);
    EXPECT_EQ(res.logTexts(1), (QStringList{"cURL ERROR code 7", "cURL ERROR code 7", "cURL ERROR code 7",
                                            "cURL ERROR: Error POST request"}));
    EXPECT_EQ(res.runStatus, GlobalParameters::Failed);
    EXPECT_EQ(curl.body(3), curl.body(1)) << "every attempt sends the whole body";
    EXPECT_EQ(statuses(res), QStringList{"ERROR"}) << "the server never took the row";

    w = writer();
    w->retry = 0;
    res = h.run(w.get());
    EXPECT_EQ(curl.requests(), 4);
    EXPECT_EQ(res.logTexts(1), (QStringList{"cURL ERROR code 7", "cURL ERROR: Error POST request"}));

    // No reply after the request went out (a proxy dropped it): it may have
    // been stored, so it is not sent again.
    curl.setExitCode(52);
    w = writer();
    w->retry = 5;
    res = h.run(w.get());
    EXPECT_EQ(curl.requests(), 5);
    EXPECT_EQ(res.logTexts(1), (QStringList{"cURL ERROR code 52", "cURL ERROR: Error POST request"}));
    EXPECT_EQ(statuses(res), QStringList{"ERROR"});

    curl.setExitCode(0);
    curl.setOutput("Code: 60, e.displayText() = DB::Exception: Table default.tbl doesn't exist.\n");
    w = writer();
    res = h.run(w.get());
    EXPECT_EQ(curl.requests(), 6);
    EXPECT_EQ(res.logTexts(1),
              QStringList{"ERROR: Code: 60, e.displayText() = DB::Exception: Table default.tbl doesn't exist.\n"});
    EXPECT_EQ(res.runStatus, GlobalParameters::Failed);
}

TEST_F(WriterRows, MissingProgramIsAnError)
{
    threeColumns({{integer(1), text("x"), number(2)}});
    auto w = writer();
    w->curlProgramPath = "/nonexistent/curl/curl";
    const RunResult res = h.run(w.get());
    ASSERT_EQ(res.logTexts(1).size(), 1);
    EXPECT_TRUE(res.logTexts(1)[0].startsWith("cURL ERROR: cannot start the curl program '/nonexistent/curl/curl'"))
        << res.logTexts(1)[0].toStdString();
    EXPECT_EQ(res.runStatus, GlobalParameters::Failed);
}

TEST_F(WriterRows, DefaultProgramLiesBesideTheApplicationFolder)
{
    EXPECT_EQ(QFileInfo(defaultCurlProgram()).canonicalFilePath(),
              QFileInfo(QStringLiteral(DRAVIK_APP_DIR "/../curl/curl")).canonicalFilePath());
    EXPECT_TRUE(QFileInfo(defaultCurlProgram()).isExecutable()) << "the build links the system's curl there";
}

TEST(CurlProgram, ProgramStillRunningIsKilledAndReported)
{
    FakeCurl curl;
    curl.setSleep(30);
    GlobalParameters params;
    params.runStatus = GlobalParameters::Running;
    ClickHouseWriter action(XMLNode::emptyNode(), &params);
    QStringList log;
    MainUI::setLogSink([&](int, const QString& t) { log.append(t); });
    CurlProgram p;
    p.program = curl.program();
    p.finishTimeoutMs = 300;
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(p.request(&action, "http://x/?query=", {"-gs"}, true, "head\n", "body", 4));
    EXPECT_LT(timer.elapsed(), 10000);
    MainUI::setLogSink(nullptr);
    EXPECT_EQ(log, QStringList{"cURL ERROR: the curl program did not finish within 300 ms"});
    EXPECT_EQ(params.runStatus, GlobalParameters::Failed);
}

TEST(CurlProgram, StoppedRunIsNotRetried)
{
    FakeCurl curl;
    curl.setExitCode(6);
    GlobalParameters params;
    params.runStatus = GlobalParameters::Stopped;
    ClickHouseWriter action(XMLNode::emptyNode(), &params);
    QStringList log;
    MainUI::setLogSink([&](int, const QString& t) { log.append(t); });
    CurlProgram p;
    p.program = curl.program();
    p.retry = 5;
    EXPECT_FALSE(p.request(&action, "http://x/?query=", {"-gs"}, false));
    MainUI::setLogSink(nullptr);
    EXPECT_EQ(curl.requests(), 1);
    EXPECT_EQ(log, QStringList{"cURL ERROR code 6"});
}

} // namespace

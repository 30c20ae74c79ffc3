// OracleOCI and upsertOCI when their database file is locked by another
// process or removed while they run: a clear failure, no hang, and every row
// passed on with "OK" committed to the table.
#include "oci_test_db.h"

#include "support/qt_printers.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <unistd.h>

using namespace harness;

namespace {

// Another process that holds the database file's exclusive lock: no one
// else reads or writes meanwhile. It lets go at release(), at its end, or by
// itself after holdMs.
class FileLock {
public:
    explicit FileLock(const QString& file, int holdMs = -1)
    {
        shell.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), file});
        EXPECT_TRUE(shell.waitForStarted());
        // It waits for readers (the probe below among them) to let go.
        QByteArray script = ".timeout 10000\nBEGIN EXCLUSIVE;\nCREATE TABLE lock_probe (x);\n";
        if (holdMs >= 0)
            script += ".shell sleep " + QByteArray::number(holdMs / 1000.0) + "\nROLLBACK;\n";
        shell.write(script);
        shell.waitForBytesWritten(10000);
        // Locked once another reader is refused.
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 10000) {
            QProcess probe;
            probe.start(QStringLiteral("sqlite3"),
                        {QStringLiteral("-batch"), file, QStringLiteral("SELECT 1 FROM oci_users;")});
            probe.waitForFinished(10000);
            if (probe.exitCode() != 0 && probe.readAllStandardError().contains("locked"))
                return;
            QThread::msleep(20);
        }
        ADD_FAILURE() << "the other process did not get the lock";
    }
    ~FileLock() { release(); }
    void release()
    {
        if (shell.state() == QProcess::NotRunning)
            return;
        shell.write("ROLLBACK;\n");
        shell.closeWriteChannel();
        EXPECT_TRUE(shell.waitForFinished(10000));
    }

private:
    QProcess shell;
};

QVector<Row> numberedRows(int n)
{
    QVector<Row> rows;
    for (int i = 1; i <= n; ++i)
        rows.append({integer(uint32_t(i)), text(QString("name %1").arg(i))});
    return rows;
}

// The keys of the rows passed on with "OK", in order, as "1\n2\n...".
QString okKeys(const RunResult& r)
{
    QString keys;
    const int status = r.columnNames.size() - 1;
    for (const Row& row : r.rows)
        if (row[status].text == "OK")
            keys += QString::number(row[0].integer) + "\n";
    return keys;
}

int countStatus(const RunResult& r, const QString& status)
{
    int n = 0;
    const int c = r.columnNames.size() - 1;
    for (const Row& row : r.rows)
        n += row[c].text == status;
    return n;
}

const char kSchema[] = "CREATE TABLE people (\"id\" NUMBER(10) PRIMARY KEY, \"name\" VARCHAR2(20));\n";

} // namespace

// A lock shorter than the wait for it costs time only, at the login as at
// any statement.
TEST(OracleFaultRuns, ABriefLockAtTheStartIsWaitedFor)
{
    ocitest::Database db(kSchema);
    db.run("INSERT INTO people VALUES (1, 'Ann');\n");
    for (int writer = 0; writer < 2; ++writer) {
        SCOPED_TRACE(writer ? "upsertOCI" : "OracleOCI");
        ActionHarness h;
        h.setInput({integerColumn("id"), textColumn("name")}, {{integer(2), text("Bob")}});
        std::unique_ptr<ActionItem> action;
        if (writer)
            action = ocitest::writer(&h.params, db, "people", 0, 10);
        else
            action = ocitest::reader(&h.params, db, "SELECT \"id\", \"name\" FROM people ORDER BY \"id\"");
        FileLock lock(db.path, 1500);
        const RunResult result = h.run(action.get());
        ASSERT_EQ(result.trap, QString());
        EXPECT_FALSE(result.hasError) << ocitest::levelTexts(result).toStdString();
        if (writer)
            EXPECT_EQ(okKeys(result), "2\n");
        else
            EXPECT_EQ(result.rows.size(), 1);
    }
    EXPECT_EQ(db.run("SELECT id FROM people ORDER BY id;"), "1\n2\n");
}

// Another process takes the file for longer than the writer waits: the run
// fails with Oracle's busy error and stops; what it passed on with "OK" is in
// the table, nothing else.
TEST(OracleFaultRuns, AWriterStopsOnALockHeldByAnotherProcess)
{
    ocitest::Database db(kSchema);
    ActionHarness h;
    h.setInput({integerColumn("id"), textColumn("name")}, numberedRows(200));
    auto w = ocitest::writer(&h.params, db, "people", 0, 10);
    std::unique_ptr<FileLock> lock;
    RunOptions options;
    options.afterCall = [&](const RunResult& r) {
        if (!lock && r.rows.size() >= 25)
            lock = std::make_unique<FileLock>(db.path);
    };
    QElapsedTimer t;
    t.start();
    const RunResult result = h.run(w.get(), options);
    EXPECT_LT(t.elapsed(), 30000);
    lock.reset();
    ASSERT_EQ(result.trap, QString());
    EXPECT_TRUE(result.hasError);
    EXPECT_EQ(result.runStatus, int(GlobalParameters::Failed));
    EXPECT_TRUE(result.logContains("ORA-00054")) << ocitest::levelTexts(result).toStdString();
    EXPECT_GE(countStatus(result, "OK"), 25);
    EXPECT_LT(result.rows.size(), 200);
    EXPECT_EQ(db.run("SELECT id FROM people ORDER BY id;"), okKeys(result));
}

// With "abort on critical errors only" the blocks the lock refused are passed
// on with "ERROR", and once the lock is gone the run goes on; the table holds
// exactly the "OK" rows.
TEST(OracleFaultRuns, AWriterThatGoesOnMarksTheRefusedBlocks)
{
    ocitest::Database db(kSchema);
    ActionHarness h;
    h.setInput({integerColumn("id"), textColumn("name")}, numberedRows(60));
    auto w = ocitest::writer(&h.params, db, "people", 0, 10);
    w->errorMode = OracleWriter::AbortOnCriticalError;
    std::unique_ptr<FileLock> lock;
    RunOptions options;
    options.afterCall = [&](const RunResult& r) {
        if (!lock && r.rows.size() >= 15)
            lock = std::make_unique<FileLock>(db.path);
        else if (lock && countStatus(r, "ERROR") > 0)
            lock->release();
    };
    const RunResult result = h.run(w.get(), options);
    lock.reset();
    ASSERT_EQ(result.trap, QString());
    EXPECT_FALSE(result.hasError) << ocitest::levelTexts(result).toStdString();
    EXPECT_TRUE(result.hasWarning);
    EXPECT_TRUE(result.logContains("ORA-00054")) << ocitest::levelTexts(result).toStdString();
    EXPECT_EQ(result.rows.size(), 60);
    EXPECT_EQ(countStatus(result, "ERROR"), 10);
    EXPECT_EQ(db.run("SELECT id FROM people ORDER BY id;"), okKeys(result));
}

// The file is removed while the writer runs (its folder cleaned up, say): the
// next block fails, clearly, and the rows passed on before are those the file
// holds (read through a second name of the same file).
TEST(OracleFaultRuns, AWriterFailsWhenItsFileIsRemoved)
{
    ocitest::Database db(kSchema);
    const QString kept = db.dir.filePath("kept.db");
    ASSERT_EQ(::link(QFile::encodeName(db.path).constData(), QFile::encodeName(kept).constData()), 0);
    ActionHarness h;
    h.setInput({integerColumn("id"), textColumn("name")}, numberedRows(100));
    auto w = ocitest::writer(&h.params, db, "people", 0, 10);
    bool removed = false;
    RunOptions options;
    options.afterCall = [&](const RunResult& r) {
        if (!removed && r.rows.size() >= 25)
            removed = QFile::remove(db.path);
    };
    const RunResult result = h.run(w.get(), options);
    ASSERT_TRUE(removed);
    ASSERT_EQ(result.trap, QString());
    EXPECT_TRUE(result.hasError);
    EXPECT_EQ(result.runStatus, int(GlobalParameters::Failed));
    EXPECT_TRUE(result.logContains("OCI Error on row")) << ocitest::levelTexts(result).toStdString();
    EXPECT_LT(result.rows.size(), 100);
    EXPECT_EQ(ocitest::sqlite(kept, "SELECT id FROM people ORDER BY id;"), okKeys(result));
}

// A reader whose file is removed mid-run reads on from the file it opened:
// all its rows, no error.
TEST(OracleFaultRuns, AReaderReadsOnWhenItsFileIsRemoved)
{
    ocitest::Database db(kSchema);
    db.run("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000)\n"
           "INSERT INTO people SELECT i, 'name ' || i FROM n;\n");
    ActionHarness h;
    auto r = ocitest::reader(&h.params, db, "SELECT \"id\", \"name\" FROM people ORDER BY \"id\"", 100);
    bool removed = false;
    RunOptions options;
    options.afterCall = [&](const RunResult& rows) {
        if (!removed && rows.rows.size() >= 150)
            removed = QFile::remove(db.path);
    };
    const RunResult result = h.run(r.get(), options);
    ASSERT_TRUE(removed);
    ASSERT_EQ(result.trap, QString());
    EXPECT_FALSE(result.hasError) << ocitest::levelTexts(result).toStdString();
    ASSERT_EQ(result.rows.size(), 5000);
    EXPECT_EQ(result.rows.last()[1].text, "name 5000");
}

// A value the reader cannot get memory for fails the run with a message that
// names its column and row: it never becomes a NULL cell of a run that ends
// well. dravik-run runs the reader with its allocations bounded (an
// address-space limit, or the sanitizer's allocation limit in sanitizer
// builds), in every reader mode.
#include "postgres/pg_test_server.h"
#include "postgres/reader/reader_document.h"

#include <QVector>

#include "tools/dravik_run_process.h"

#include <gtest/gtest.h>

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// A value of 100 million bytes needs 200 MB or more as a text cell: more than
// the run may have, while the server's answer still fits.
dravikrun::Result runBounded(const dravikrun::Workspace& ws, const QString& document)
{
    QProcess process;
    process.setWorkingDirectory(ws.path(QString()));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (kSanitized) {
        env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":allocator_may_return_null=1:max_allocation_size_mb=160");
        process.setProcessEnvironment(env);
        process.start(dravikrun::programPath(), {document});
    } else {
        process.setProcessEnvironment(env);
        process.start("prlimit", {"--as=" + QString::number(500ll << 20), "--", dravikrun::programPath(), document});
    }
    EXPECT_TRUE(process.waitForStarted());
    process.closeWriteChannel();
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << "dravik-run did not end";
    }
    dravikrun::Result r;
    r.crashed = process.exitStatus() != QProcess::NormalExit;
    r.exitCode = process.exitCode();
    r.out = process.readAllStandardOutput();
    r.err = process.readAllStandardError();
    return r;
}

} // namespace

TEST(ReaderMemory, AValueWithoutMemoryFailsTheRunNamingItsColumnAndRow)
{
    REQUIRE_PG_SERVER();
    const struct {
        const char* guards;
        const char* sql;
        const char* column;
        int row;
        QVector<bool> binary; // the result formats that reach the decoder
    } values[] = {
        {"a text", "SELECT 1 AS id, repeat('a', 100000000) AS v, 'tail' AS w", "v", 0, {false, true}},
        {"bytes as hexadecimal digits",
         "SELECT g AS id, CASE WHEN g = 2 THEN decode(repeat('ab', 100000000), 'hex') END AS b, 'tail' AS w "
         "FROM generate_series(1, 2) g",
         "b", 1, {true}},
    };
    for (const auto& v : values) {
        for (int operation : {0, 1}) {
            for (bool binary : v.binary) {
                SCOPED_TRACE(QString("%1, operation %2, binary %3").arg(v.guards).arg(operation).arg(binary).toStdString());
                dravikrun::Workspace ws;
                ws.write("read.xml", readerDocument(v.sql, operation, binary));
                const dravikrun::Result r = runBounded(ws, "read.xml");
                EXPECT_FALSE(r.crashed) << r.errText().toStdString();
                EXPECT_EQ(r.exitCode, 1) << r.errText().toStdString();
                EXPECT_TRUE(dravikrun::hasLine(
                    r.errText(), "ERROR: ",
                    QString("out of memory for the value of column '%1' in result row %2").arg(v.column).arg(v.row)))
                    << r.errText().toStdString();
                // The rows before it are passed on, not it.
                EXPECT_EQ(r.out.count("tail\n"), v.row) << r.out.left(200).toStdString();
            }
        }
    }
}

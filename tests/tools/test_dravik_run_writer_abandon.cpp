// The three writers when their run ends otherwise than by the end of input:
// a refused CSV line, a reader that fails mid-stream or a stop while the
// writer waits for rows. The pending block is neither sent nor committed and
// the table holds exactly the rows passed on as OK.
#include "writer_targets.h"

#include <QElapsedTimer>
#include <QThread>
#include <csignal>

using dravikrun::Result;
using dravikrun::Workspace;
using namespace writertarget;

namespace {

// Blocks of three rows where the writer has blocks.
const Target kTargets[] = {
    {"upsertPostgre COPY", Server::Postgres, "operation='0' rowSetBufferSize='3'"},
    {"upsertPostgre prepared", Server::Postgres, "operation='2' rowSetBufferSize='3'"},
    {"upsertPostgre prepared single rows", Server::Postgres, "operation='2'", false, true},
    {"upsertPostgre text batches", Server::Postgres, "operation='3' rowSetBufferSize='3'"},
    {"upsertPostgre COPY in one transaction", Server::Postgres,
     "operation='0' rowSetBufferSize='3' commitInterval='1000000'", true},
    {"upsertPostgre prepared in one transaction", Server::Postgres,
     "operation='2' rowSetBufferSize='3' commitInterval='1000000'", true},
    {"upsertPostgre single rows in one transaction", Server::Postgres, "operation='2' commitInterval='1000000'",
     true, true},
    {"upsertPostgre text batches in one transaction", Server::Postgres,
     "operation='3' rowSetBufferSize='3' commitInterval='1000000'", true},
    {"upsertOCI", Server::Oracle, "operation='0' rowBuffer='3' errorMode='1'"},
    {"upsertClickHouse", Server::ClickHouse, ""},
};

bool serversUp()
{
    return pgtest::server().error.isEmpty() && !chtest::serverUrl().isEmpty();
}

// The IDs in the table, one a line.
QString tableIds(const Table& table)
{
    // The stand-in may keep a NUMBER as a real: 1.0.
    const QString id = table.server == Server::Oracle ? QStringLiteral("CAST(\"ID\" AS INTEGER)") : QStringLiteral("\"ID\"");
    return table.select(id, QStringLiteral("\"ID\""));
}

} // namespace

// A CSV line the reader refuses ends the run: rows before it that waited in
// a block are not written.
TEST(WriterAbandon, RefusedCsvLineWritesNoPendingRow)
{
    ASSERT_TRUE(serversUp()) << "run through ctest, which starts the servers";
    // Line 9 holds a number no double holds.
    QByteArray csv = "ID:number,NAME\n";
    for (int i = 1; i <= 7; ++i)
        csv += QByteArray::number(i) + ",row " + QByteArray::number(i) + "\n";
    csv += "1e400,bad\n8,row 8\n9,row 9\n";
    for (const Target& t : kTargets) {
        SCOPED_TRACE(t.name);
        Workspace ws;
        Table table(t.server, ws.path(QString()), idNameColumns(t.server));
        ws.write(QStringLiteral("w.xml"), "<document>\n" + writerElement(t, table) + "</document>\n");
        ws.write(QStringLiteral("in.csv"), csv);
        const Result r = ws.run({QStringLiteral("-i"), QStringLiteral("in.csv"), QStringLiteral("w.xml")});
        EXPECT_EQ(r.exitCode, 1) << r.errText().toStdString();
        EXPECT_TRUE(r.errText().contains(QStringLiteral("ERROR"))) << r.errText().toStdString();
        const QString ok = okIds(r.out, t);
        EXPECT_EQ(tableIds(table), t.grouped ? QString() : ok) << r.out.toStdString();
        // Row 7 waited in its block; rows after the refused line never came.
        if (!t.singleRows)
            EXPECT_FALSE(tableIds(table).contains(QLatin1Char('7'))) << r.errText().toStdString();
        EXPECT_FALSE(tableIds(table).contains(QLatin1Char('8'))) << r.errText().toStdString();
    }
}

// A Postgres reader whose streamed query fails at row 5000 feeds the writer:
// no row after the last full block is written.
TEST(WriterAbandon, ReaderFailingMidStreamWritesNoPendingRow)
{
    ASSERT_TRUE(serversUp()) << "run through ctest, which starts the servers";
    const QByteArray reader = "<Postgres version='4.02' operation='1'" + connectionAttributes(Server::Postgres)
                              + ">\n<sql>select g as \"ID\", 'row ' || g as \"NAME\", 1 / (5000 - g) as \"Z\""
                                " from generate_series(1, 6000) g</sql>\n</Postgres>\n";
    for (const Target& t : kTargets) {
        SCOPED_TRACE(t.name);
        Workspace ws;
        const QString columns = idNameColumns(t.server)
                                + (t.server == Server::ClickHouse ? QStringLiteral(", Z Int32")
                                   : t.server == Server::Oracle   ? QStringLiteral(", Z NUMBER(10)")
                                                                  : QStringLiteral(", \"Z\" int"));
        Table table(t.server, ws.path(QString()), columns);
        ws.write(QStringLiteral("chain.xml"), "<document>\n" + reader + writerElement(t, table) + "</document>\n");
        const Result r = ws.run({QStringLiteral("-o"), QStringLiteral("out.csv"), QStringLiteral("chain.xml")});
        EXPECT_EQ(r.exitCode, 1) << r.errText().toStdString();
        EXPECT_TRUE(r.errText().contains(QStringLiteral("division by zero"))) << r.errText().toStdString();
        const QString ok = okIds(ws.read(QStringLiteral("out.csv")), t);
        const QString inTable = tableIds(table);
        EXPECT_EQ(inTable, t.grouped ? QString() : ok);
        // 4999 rows came; the last of them waited in a block.
        if (!t.singleRows)
            EXPECT_FALSE(inTable.endsWith(QStringLiteral("4999"))) << inTable.right(30).toStdString();
    }
}

// A stop while the writer waits for more input: the rows of the block being
// filled are neither written nor passed on (15 rows, blocks of 10).
TEST(WriterAbandon, StopWhileWaitingForInputWritesNoPendingRow)
{
    ASSERT_TRUE(serversUp()) << "run through ctest, which starts the servers";
    const Target targets[] = {
        {"upsertPostgre COPY", Server::Postgres, "operation='0' rowSetBufferSize='10'"},
        {"upsertPostgre prepared", Server::Postgres, "operation='2' rowSetBufferSize='10'"},
        {"upsertPostgre text batches", Server::Postgres, "operation='3' rowSetBufferSize='10'"},
        {"upsertPostgre text batches in one transaction", Server::Postgres,
         "operation='3' rowSetBufferSize='10' commitInterval='1000000'", true},
        {"upsertOCI", Server::Oracle, "operation='0' rowBuffer='10'"},
        {"upsertClickHouse", Server::ClickHouse, ""},
    };
    for (const Target& t : targets) {
        SCOPED_TRACE(t.name);
        Workspace ws;
        Table table(t.server, ws.path(QString()), idNameColumns(t.server));
        ws.write(QStringLiteral("w.xml"), "<document>\n" + writerElement(t, table) + "</document>\n");
        QProcess process;
        process.setWorkingDirectory(ws.path(QString()));
        process.start(dravikrun::programPath(), {QStringLiteral("-i"), QStringLiteral("-"), QStringLiteral("-o"),
                                                 QStringLiteral("out.csv"), QStringLiteral("w.xml")});
        ASSERT_TRUE(process.waitForStarted());
        process.write("ID:number,NAME\n");
        for (int i = 1; i <= 15; ++i) {
            process.write(QByteArray::number(i) + ",row " + QByteArray::number(i) + "\n");
            process.waitForBytesWritten(1000);
            QThread::msleep(30);
        }
        // Standard input stays open: the writer waits for row 16.
        QThread::msleep(1000);
        ::kill(pid_t(process.processId()), SIGINT);
        ASSERT_TRUE(process.waitForFinished(30000));
        const QString err = QString::fromUtf8(process.readAllStandardError());
        EXPECT_EQ(process.exitCode(), 130) << err.toStdString();
        const QString ok = okIds(ws.read(QStringLiteral("out.csv")), t);
        const QString inTable = tableIds(table);
        EXPECT_EQ(inTable, t.grouped ? QString() : ok) << err.toStdString();
        EXPECT_FALSE(inTable.contains(QStringLiteral("15"))) << err.toStdString();
        EXPECT_FALSE(ok.contains(QStringLiteral("15"))) << err.toStdString();
    }
}

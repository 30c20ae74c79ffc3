// Operation 0 reads its result in pieces while the server sends it and holds
// the decoded rows until the statement has ended: every row and cell across
// piece and arena edges, nothing passed on from a statement that fails late,
// and the messages of cells or types that end the run, as before.
#include "postgres/reader_fixture.h"

#include "support/qt_printers.h"

#include <QElapsedTimer>

using namespace harness;

namespace {

class ReaderPieces : public ::testing::Test {
protected:
    void SetUp() override { REQUIRE_PG_SERVER(); }

    RunResult run(const QString& sql, int operation, bool binary, bool stopUR = true, bool returnNullRow = false)
    {
        auto r = pgtest::makeReader(&h.params, sql, operation, binary);
        r->stopUR = stopUR;
        r->returnNullRow = returnNullRow;
        return h.run(r.get());
    }

    ActionHarness h;
};

// A value of 600000 two-byte characters takes more than one block of the
// held rows' arena.
constexpr int kWide = 600000;

QString edgesQuery(int rows)
{
    return QString("SELECT g AS n, CASE WHEN g % 1000 IN (0, 1, 999) THEN NULL ELSE 'v' || g END AS t, "
                   "CASE WHEN g % 500 = 0 THEN repeat(chr(233), %1) END AS wide, "
                   "CASE WHEN g % 7 = 0 THEN NULL ELSE g * 1.5::float8 END AS f FROM generate_series(1, %2) g")
        .arg(kWide)
        .arg(rows);
}

} // namespace

TEST_F(ReaderPieces, EveryRowAndCellAcrossPieceAndArenaEdges)
{
    for (bool binary : {false, true}) {
        // Around a chunk of 1000 rows, and more rows than one block of the
        // held cell pointers holds.
        for (int rows : {1, 999, 1000, 1001, 2501, 20000}) {
            SCOPED_TRACE(QString("%1 rows, %2").arg(rows).arg(binary ? "binary" : "text").toStdString());
            const RunResult whole = run(edgesQuery(rows), 0, binary);
            ASSERT_EQ(whole.trap, QString());
            EXPECT_FALSE(whole.hasError) << pgtest::levelTexts(whole).toStdString();
            EXPECT_TRUE(whole.log.isEmpty()) << pgtest::levelTexts(whole).toStdString();
            ASSERT_EQ(whole.rows.size(), rows);
            EXPECT_EQ(whole.calls, rows);
            EXPECT_EQ(whole.columnNames, QStringList({"n", "t", "wide", "f"}));
            int wrong = 0;
            for (int g = 1; g <= rows && wrong < 5; ++g) {
                const Row& row = whole.rows[g - 1];
                const Row expected = {
                    binary ? number(g) : text(QString::number(g)),
                    g % 1000 == 0 || g % 1000 == 1 || g % 1000 == 999 ? null() : text("v" + QString::number(g)),
                    g % 500 == 0 ? text(QString(kWide, QChar(0xe9))) : null(),
                    g % 7 == 0 ? null() : binary ? number(g * 1.5) : text(QString::number(g * 1.5)),
                };
                if (row != expected) {
                    ++wrong;
                    ADD_FAILURE() << "row " << g << ": " << texts(row).join(" | ").left(200).toStdString();
                }
            }
            // Row by row, the same statement gives the same rows.
            const RunResult streamed = run(edgesQuery(rows), 1, binary);
            EXPECT_TRUE(streamed.rows == whole.rows);
        }
    }
}

TEST_F(ReaderPieces, WhatEndsTheStatementOrTheRun)
{
    const QString kLong = "CASE WHEN g = 3 THEN repeat('a', 268435460) ELSE 'x' END AS big";
    const struct {
        const char* guards;
        QString sql;
        bool binary;
        bool stopUR;
        int rows;            // rows passed on
        const char* error;   // the one level-1 message starts so; empty: none
        const char* warning; // the one level-2 message; empty: none
    } cases[] = {
        {"a statement failing after many rows passes none on",
         "SELECT g AS n, 'r' || g AS t FROM generate_series(1, 3000) g WHERE 1 / (2999 - g) >= 0", false, true, 0,
         "Error in SQL command: ERROR:  division by zero", ""},
        {"the same in binary", "SELECT g AS n, g * 0.5 AS h FROM generate_series(1, 3000) g WHERE 1 / (2999 - g) >= 0",
         true, true, 0, "Error in SQL command: ERROR:  division by zero", ""},
        {"a cell too long passes the rows before it on, then fails the run",
         "SELECT g AS n, " + kLong + " FROM generate_series(1, 5) g", false, true, 2,
         "Error: the value of column 'big' in result row 2 is too long for one cell (more than 268435454 characters).",
         ""},
        {"a cell too long in a statement that then fails: only the statement's error",
         "SELECT g AS n, " + kLong + ", 1 / (4 - g) AS q FROM generate_series(1, 5) g", false, true, 0,
         "Error in SQL command: ERROR:  division by zero", ""},
        {"an unrecognised type with stopUR fails the run without rows",
         "SELECT '(1,1)'::tid AS t, g AS n FROM generate_series(1, 3) g", true, true, 0,
         "Unrecognized database type 27 on column 0", ""},
        {"an unrecognised type with stopUR in a statement that then fails: only the statement's error",
         "SELECT '(1,1)'::tid AS t, 1 / (2 - g) AS q FROM generate_series(1, 3) g", true, true, 0,
         "Error in SQL command: ERROR:  division by zero", ""},
        {"an unrecognised type without stopUR warns once and the rows go on",
         "SELECT '(1,1)'::tid AS t, g AS n FROM generate_series(1, 3) g", true, false, 3, "",
         "Unrecognized database type 27 on column 0"},
        {"an unrecognised type without stopUR in a statement that then fails: no warning",
         "SELECT '(1,1)'::tid AS t, 1 / (2 - g) AS q FROM generate_series(1, 3) g", true, false, 0,
         "Error in SQL command: ERROR:  division by zero", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.guards);
        const RunResult result = run(c.sql, 0, c.binary, c.stopUR);
        EXPECT_EQ(result.trap, QString());
        EXPECT_EQ(result.rows.size(), c.rows);
        const QStringList errors = result.logTexts(1);
        if (*c.error) {
            ASSERT_EQ(errors.size(), 1) << pgtest::levelTexts(result).toStdString();
            EXPECT_TRUE(errors[0].startsWith(c.error)) << errors[0].toStdString();
            EXPECT_TRUE(result.hasError);
            EXPECT_EQ(result.runStatus, GlobalParameters::Failed);
        } else {
            EXPECT_TRUE(errors.isEmpty()) << pgtest::levelTexts(result).toStdString();
            EXPECT_FALSE(result.hasError);
        }
        EXPECT_EQ(result.logTexts(2), *c.warning ? QStringList(c.warning) : QStringList());
    }
}

TEST_F(ReaderPieces, ResultsWithoutColumnsOrRows)
{
    const struct {
        const char* guards;
        const char* sql;
        bool returnNullRow;
        int rows;
    } cases[] = {
        {"rows of no columns are all passed on", "SELECT FROM generate_series(1, 3)", false, 3},
        {"a command gives no row", "CREATE TEMP TABLE pieces_empty ()", false, 0},
        {"a command with returnNullRow gives one row of no columns", "CREATE TEMP TABLE pieces_empty ()", true, 1},
        {"an empty query result with returnNullRow gives one row of NULLs",
         "SELECT 1::int4 AS i, 'x'::text AS t WHERE false", true, 1},
    };
    for (bool binary : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(QString("%1, %2").arg(c.guards, binary ? "binary" : "text").toStdString());
            const RunResult result = run(c.sql, 0, binary, true, c.returnNullRow);
            EXPECT_EQ(result.trap, QString());
            EXPECT_FALSE(result.hasError) << pgtest::levelTexts(result).toStdString();
            ASSERT_EQ(result.rows.size(), c.rows);
            for (const Row& row : result.rows)
                for (const Value& v : row)
                    EXPECT_EQ(v, null());
        }
    }
}

TEST_F(ReaderPieces, AStopWhileRowsArriveEndsTheRunWithoutRows)
{
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        auto r = pgtest::makeReader(&h.params,
                                    "SELECT g AS n, 'text value ' || g AS t FROM generate_series(1, 20000000) g", 0,
                                    binary);
        RunOptions options;
        options.stopAfterMs = 500;
        QElapsedTimer timer;
        timer.start();
        const RunResult result = h.run(r.get(), options);
        EXPECT_LT(timer.elapsed(), 5000);
        EXPECT_EQ(result.trap, QString());
        EXPECT_TRUE(result.rows.isEmpty());
        EXPECT_TRUE(result.logTexts(1).isEmpty()) << pgtest::levelTexts(result).toStdString();
    }
}

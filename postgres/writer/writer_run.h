// Run state of the upsertPostgre writer and the row routines of its four
// execution families (COPY pipeline, prepared single rows, prepared blocks,
// text batches). Functions returning bool return true when they worked.
#pragma once

#include "postgres/libpq_api.h"
#include "postgres/libpq_connection.h"
#include "writer_binary_fields.h"
#include "writer_retry.h"
#include "writer_statements.h"
#include "writer_text_buffer.h"
#include "writer_values.h"

#include "common/held_rows.h"
#include "common/row_test.h"
#include "host/buffer_writer.h"
#include "host/row_buffer.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVector>
#include <memory>
#include <vector>

class OneRow;
class PostgresWriter;

struct PostgresWriterRun {
    using Routine = char (*)(PostgresWriter&, PostgresWriterRun&);
    Routine routine = nullptr; // called by PostgresWriter::step
    Routine saved = nullptr;   // reinstalled after a block's rows were passed on

    PgConnection conn;

    // Resolved by startWrite.
    int testColumn = -1;
    bool statusColumn = true;
    int inputColumns = 0;
    pgwriter::Family family = pgwriter::Family::None;
    QVector<int> columns; // input indexes in statement order
    int nset = 0;
    QList<QByteArray> quoted;
    QByteArray table;
    QByteArray statement; // COPY command or prepared statement
    int preparedRows = 0; // rows the prepared statement takes
    bool preparedValid = false; // the server still holds it (a simple query drops it)
    pgwriter::TextTemplate text;
    QVector<pgwriter::Renderer> renderers;
    pgwriter::TextForm textForm = pgwriter::TextForm::Sql;
    // Keyed blocks: an array text a column, and where a row's elements began.
    std::unique_ptr<pgwriter::TextBuffer[]> keyedArrays;
    std::vector<size_t> keyedMarks;
    // Binary COPY: each column's binary form, in statement order.
    bool binaryCopy = false;
    QVector<pgwriter::BinaryField> binaryFields;

    // Prepared operations: one slot per column and row of a block.
    QVector<pgwriter::Parameter> parameters;
    std::vector<const char*> values;
    std::vector<int> lengths;
    std::vector<int> formats;
    RowBuffer parameterArena{65536};
    int parameterIndex = 0;

    // Rows of the blocks: A is filled first, the COPY pipeline alternates.
    HeldRowPool heldPool;
    HeldRows arenas[2]{HeldRows(heldPool), HeldRows(heldPool)};
    int filling = 0;
    int emitting = 0;
    BufferWriter rowWriter;
    int sentInBlock = 0; // rows of the block that went into its statement
    int ended = 0;       // 0 running, 1 input ended, 2 input ended while a COPY is open
    int copyPhase = 0;   // 0 before the first COPY block
    bool copyOpen = false;
    qint64 totalRows = 0;
    pgwriter::TextBuffer textBuffer;
    size_t blockTextLimit = size_t(-1); // bytes of text that complete a block
    QVector<int> batchStatus; // text batches: status of each sent row

    // errorMode 1: refused blocks are run again in parts (writer_retry.h).
    bool savepoints = false; // inside transactions: a savepoint guards every block
    std::vector<HeldRows::Pending> retryRows;
    QString retryReason; // why the whole block was refused
    pgwriter::TextBuffer retryText;
    std::vector<char*> retryCells;

    bool lostAnswer = false; // the run ends on a block whose answer was lost (reportLostAnswer)
    // The run failed (writerFailed, not a stop): the rows still held are
    // passed on before it ends (endFailedRun).
    bool failed = false;
    // An input row that could not be held (memory ran out): passed on last.
    OneRow* unheldRow = nullptr;
    int rowsSinceCommit = 0;
    // Inside transactions: the rows passed on since the last COMMIT (numbers
    // over the run, from 0), which a run ending now rolls back.
    qint64 uncommittedRows = 0;
    qint64 uncommittedFirst = 0;
    qint64 uncommittedLast = 0;
    bool commitAnswerLost = false; // the answer to a COMMIT never came
    int processed = 0; // text batches: rows handled, for messages
    int nulReports = 0;
    int refusedReports = 0; // warnings about rows the server refused
    RowTest rowTest;   // resolved when testColumn is
    QStringList inputNames;
    int blockRows = 1; // rowSetBufferSize, at least 1
};

namespace pgwriter {

// A stop was asked for (wakeAll or the host's run status).
bool stopping(const PostgresWriter& w);
// Logs the text at level 1, marks the run failed and returns 1; a run that
// is being stopped ends quietly instead (its statements fail because of the
// stop).
char writerFailed(PostgresWriter& w, const QString& text);

// Shared by the families (postgres_writer_run.cpp).
bool rowPassesTest(PostgresWriter& w, PostgresWriterRun& run, const OneRow* row);
// Passes an input row on with a status.
void passOn(PostgresWriter& w, PostgresWriterRun& run, OneRow* row, int status);
// Passes on the next row of the emitting arena; false when it has none.
bool emitNext(PostgresWriter& w, PostgresWriterRun& run);
// Rewinds arena to pass its rows on; inside a transaction that is not
// committed yet, they count as passed on uncommitted.
void beginPassingOn(PostgresWriterRun& run, HeldRows& arena);
// count rows from first passed on inside a transaction not committed yet.
void passedOnUncommitted(PostgresWriterRun& run, qint64 first, qint64 count);
// The run ends: warns about rows passed on that the open transaction, now
// rolled back, held (the table does not hold them).
void reportRolledBack(PostgresWriter& w, PostgresWriterRun& run);
// Emits the next row of a block; after the last: finishes when the input
// ended, else empties the arena and reinstalls the saved routine.
char emitBlockRows(PostgresWriter& w, PostgresWriterRun& run);

// The run ends with the rows of the filling arena, which are passed on.
char endWithBlock(PostgresWriter& w, PostgresWriterRun& run);

// A routine returned 1 after the run failed: the rows still held that were
// not passed on yet (the failed block, rows read beyond it) are passed on,
// in input order, one a call, each with its own status or "ERROR", and the
// last one ends the run. Returns 0 while rows are left, 1 when none is.
char endFailedRun(PostgresWriter& w, PostgresWriterRun& run);

// A text value holding NUL in column index: the row gets "ERROR" and is
// skipped; with errorMode 0 the run fails instead (returns false).
[[nodiscard]] bool skipNulRow(PostgresWriter& w, PostgresWriterRun& run, int column);

// A value in column index (of the column list) that its column's type
// cannot take: the row gets "ERROR" with a warning naming the reason; with
// errorMode 0 the run fails instead (returns false).
[[nodiscard]] bool skipBadValueRow(PostgresWriter& w, PostgresWriterRun& run, int column, const char* const* cells);

// With errorMode 1: the server refused rows first to last (numbers over the
// run, from 0) for the reason why. A warning, at most 50 of them a run.
void reportRefused(PostgresWriter& w, PostgresWriterRun& run, qint64 first, qint64 last, const QString& why);

enum class Collected { Block, Skipped, Stop };
// Adds one row's part to the block; on Written::HasNul it added nothing and
// *nulColumn is the position in the column list.
using AddRow = Written (*)(PostgresWriter&, PostgresWriterRun&, const char* const* cells, int* nulColumn);
// Collects rows into the filling arena until the block is full or the input
// ends (run.ended set to endedFlag). first: a row taken already, or null.
Collected collectBlock(PostgresWriter& w, PostgresWriterRun& run, OneRow* first, AddRow add, int endedFlag);
// collectBlock for the statement forms (prepared, text, keyed arrays): an end
// of input that left no row commits what is due and is Collected::Stop.
Collected collectStatementBlock(PostgresWriter& w, PostgresWriterRun& run, OneRow* first, AddRow add);

// The server ended the session (a failed statement then ends the run).
bool connectionLost(PostgresWriterRun& run);
// A statement that wrote rows failed with result (null: none came) and the
// session is gone without the server saying why (a stop cut it, the network
// dropped it): the server may have committed the rows all the same. Only in
// auto-commit, where each block commits on its own; inside a transaction a
// lost session rolls the rows back.
bool answerLost(PostgresWriterRun& run, const PGresult* result);
// After answerLost: warns that the server may have stored the rows first to
// last (numbers over the run, from 0), which are passed on as "ERROR", and
// sets run.lostAnswer, so that the rows held are passed on before the run
// ends.
void reportLostAnswer(PostgresWriter& w, PostgresWriterRun& run, qint64 first, qint64 last);
// The same for the whole block of arena, whose rows become "ERROR".
void reportLostBlock(PostgresWriter& w, PostgresWriterRun& run, HeldRows& arena);

// "BEGIN;" at the start of a grouped run; false on failure.
[[nodiscard]] bool openTransaction(PostgresWriter& w, PostgresWriterRun& run);
// The commit step with rows more rows; final: no more work follows. False on
// failure (run marked failed).
[[nodiscard]] bool commitWhenDue(PostgresWriter& w, PostgresWriterRun& run, int rows, bool final);
// Prepares run.statement for rows rows as the unnamed statement; false on
// failure after logging message + the server's text.
[[nodiscard]] bool prepareUnnamed(PostgresWriter& w, PostgresWriterRun& run, int rows, const char* message);

// Starts of the families: handle the first row and install their routine.
char startCopy(PostgresWriter& w, PostgresWriterRun& run, OneRow* first);
char startPrepared(PostgresWriter& w, PostgresWriterRun& run, OneRow* first);
char startText(PostgresWriter& w, PostgresWriterRun& run, OneRow* first);
// Keyed updates and deletes in blocks (writer_keyed_blocks.cpp).
char startKeyedBlocks(PostgresWriter& w, PostgresWriterRun& run, OneRow* first);

} // namespace pgwriter

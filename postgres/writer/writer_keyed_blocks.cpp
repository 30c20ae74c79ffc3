// Keyed updates and deletes in blocks (operations 4 and 8 with a block size
// above 1): one statement a block over arrays of the block's values, with
// the status of every row read back from the server's answer. Rows with the
// same key in one block act as one statement a row would: an update takes
// the last row's values and every such row matched; a delete matches the
// first such row only. (An update row whose key comes again later in its
// block lends the statement its key alone: a value of it the server would
// refuse is not tried, as the later row's values win.)
#include "postgres_writer.h"

#include "postgres/libpq_engine.h"
#include "postgres/libpq_result.h"
#include "postgres/postgres_connection.h"
#include "writer_retry.h"
#include "writer_run.h"

#include "common/cells.h"
#include "host/cell_header.h"
#include "host/main_ui.h"

#include <cstdlib>
#include <cstring>

using namespace pgwriter;

namespace {

const char kKeyedStatement[] = "dravik_keyed";

// Appends the array element of cell (a quoted text, or NULL) to out, after
// a comma or the opening brace.
Written addElement(TextBuffer& out, Renderer kind, const char* cell, int blockRows, int rows)
{
    const char* units = nullptr;
    uint32_t count = 0;
    const bool isText = kind == Renderer::Text && cells::textOf(cell, &units, &count);
    const size_t bound = 8 + (isText ? size_t(count) * 9 + 2 : 40);
    if (!out.reserve(bound, blockRows, rows))
        return Written::NoMemory;
    out.append(out.size() == 0 ? '{' : ',');
    if (kind == Renderer::Number ? cells::isNullNumber(cell)
                                 : kind == Renderer::Integer ? cells::isNullInteger(cell) : !isText) {
        out.append("NULL", 4);
        return Written::Done;
    }
    char* p = out.end();
    *p++ = '"';
    if (kind == Renderer::Number) {
        p += formatNumber(cells::numberOf(cell), p);
    } else if (kind == Renderer::Integer) {
        p += formatInteger(cells::integerOf(cell), p);
    } else {
        // The UTF-8 goes beyond where its escaped form is written, which
        // never catches up with it.
        char* utf8 = p + size_t(count) * 3 + 2;
        const long n = toUtf8(units, count, utf8, false, false);
        if (n < 0)
            return Written::HasNul;
        for (long i = 0; i < n; ++i) {
            if (utf8[i] == '"' || utf8[i] == '\\')
                *p++ = '\\';
            *p++ = utf8[i];
        }
    }
    *p++ = '"';
    out.advance(size_t(p - out.end()));
    return Written::Done;
}

Written addKeyedRow(PostgresWriter&, PostgresWriterRun& run, const char* const* cellArray, int* nulColumn)
{
    const int n = run.columns.size();
    const int rows = run.arenas[run.filling].count();
    for (int i = 0; i < n; ++i)
        run.keyedMarks[size_t(i)] = run.keyedArrays[i].size();
    for (int i = 0; i < n; ++i) {
        const Written r = addElement(run.keyedArrays[i], run.renderers[i], cellArray[run.columns[i]], run.blockRows, rows);
        if (r != Written::Done) {
            // The row's elements go: none of them was sent.
            for (int j = 0; j < n; ++j)
                run.keyedArrays[j].truncate(run.keyedMarks[size_t(j)]);
            *nulColumn = i;
            return r;
        }
    }
    return Written::Done;
}

void clearArrays(PostgresWriterRun& run)
{
    for (int i = 0; i < run.columns.size(); ++i)
        run.keyedArrays[i].clear();
}

// Runs the statement over the arrays; the answer's rows name the rows of
// the block (from 1) that matched.
PgResult executeArrays(PostgresWriterRun& run)
{
    const int n = run.columns.size();
    for (int i = 0; i < n; ++i) {
        TextBuffer& a = run.keyedArrays[i];
        if (a.size() == 0)
            a.append('{');
        a.append('}');
        static_cast<void>(a.terminate(run.blockRows, 0));
        run.values[size_t(i)] = a.data();
    }
    return PgResult(pq.PQexecPrepared(run.conn.get(), kKeyedStatement, n, run.values.data(), nullptr, nullptr, 0));
}

// Statuses of count rows from the answer: OK for the rows it names, else
// NOT_FOUND.
void readMatches(PostgresWriterRun& run, const PGresult* result, int count)
{
    run.batchStatus.fill(5, count);
    const int matched = pq.PQntuples(result);
    for (int r = 0; r < matched; ++r) {
        // A number, or (updates) an array of the numbers of rows sharing a key.
        const char* p = pq.PQgetvalue(result, r, 0);
        while (*p) {
            char* end = nullptr;
            const long ord = std::strtol(p, &end, 10);
            if (end == p) {
                ++p;
                continue;
            }
            if (ord >= 1 && ord <= count)
                run.batchStatus[int(ord - 1)] = cells::StatusOk;
            p = end;
        }
    }
}

// Runs rows of a refused block again in a statement of their own.
PartOutcome keyedPart(PostgresWriter& w, PostgresWriterRun& run, const HeldRows::Pending* rows, int count)
{
    PartOutcome outcome;
    outcome.kind = PartOutcome::Critical;
    clearArrays(run);
    for (int i = 0; i < count; ++i) {
        HeldRows::cellsOf(run.rowWriter, rows[i].row, run.retryCells.data());
        int nulColumn = -1;
        if (addKeyedRow(w, run, run.retryCells.data(), &nulColumn) != Written::Done) {
            writerFailed(w, QStringLiteral("Error: out of memory while converting parameters."));
            return outcome;
        }
    }
    const PgResult result = executeArrays(run);
    clearArrays(run);
    if (result.status() == libpq::PGRES_TUPLES_OK) {
        readMatches(run, result.get(), count);
        for (int i = 0; i < count; ++i)
            HeldRows::setStatus(rows[i].row, run.batchStatus[i]);
        outcome.kind = PartOutcome::Written;
    } else if (connectionLost(run) || incurable(result.get())) {
        writerFailed(w, QStringLiteral("Error: cannot exec SQL cmd: %1").arg(resultText(run.conn.get(), result.get())));
        if (answerLost(run, result.get()))
            lostPart(w, run, rows, count);
    } else {
        outcome.kind = PartOutcome::Refused;
        outcome.reason = resultText(run.conn.get(), result.get());
    }
    return outcome;
}

char keyedBlock(PostgresWriter& w, PostgresWriterRun& run, OneRow* first)
{
    switch (collectStatementBlock(w, run, first, addKeyedRow)) {
    case Collected::Skipped:
        return 0;
    case Collected::Stop:
        return 1;
    case Collected::Block:
        break;
    }
    HeldRows& arena = run.arenas[run.filling];
    if (run.sentInBlock > 0) {
        if (run.savepoints && !markSavepoint(w, run))
            return 1;
        const PgResult result = executeArrays(run);
        clearArrays(run);
        if (result.status() == libpq::PGRES_TUPLES_OK) {
            readMatches(run, result.get(), run.sentInBlock);
            arena.assignStatuses(run.rowWriter, run.batchStatus.constData(), run.sentInBlock);
        } else if (answerLost(run, result.get())) {
            writerFailed(w,
                         QStringLiteral("Error: cannot exec SQL cmd: %1")
                             .arg(resultText(run.conn.get(), result.get())));
            reportLostBlock(w, run, arena);
            return endWithBlock(w, run);
        } else if (w.errorMode == 0 || connectionLost(run) || incurable(result.get())) {
            return writerFailed(w,
                                QStringLiteral("Error: cannot exec SQL cmd: %1")
                                    .arg(resultText(run.conn.get(), result.get())));
        } else {
            // Find the rows the server refuses; the others are written.
            arena.blockStatus = cells::StatusError;
            run.retryReason = resultText(run.conn.get(), result.get());
            if (run.savepoints && !returnToSavepoint(w, run))
                return 1;
            if (!rerunInHalves(w, run, arena, keyedPart))
                return run.lostAnswer ? endWithBlock(w, run) : 1;
        }
    }
    run.sentInBlock = 0;
    if (!commitWhenDue(w, run, arena.count(), run.ended != 0))
        return 1;
    run.emitting = run.filling;
    beginPassingOn(run, arena);
    return emitBlockRows(w, run);
}

char nextKeyedBlock(PostgresWriter& w, PostgresWriterRun& run)
{
    return keyedBlock(w, run, nullptr);
}

// The statement over arrays. types: each column's type, as SQL.
QByteArray keyedStatement(const PostgresWriterRun& run, const QList<QByteArray>& types)
{
    const int n = run.columns.size();
    QByteArray columns, arrays, partition, match;
    for (int i = 0; i < n; ++i) {
        const QByteArray c = "c" + QByteArray::number(i + 1);
        columns += c + ",";
        arrays += (i ? ",$" : "$") + QByteArray::number(i + 1) + "::text[]";
    }
    for (int i = run.nset; i < n; ++i) {
        const QByteArray cast = "v.c" + QByteArray::number(i + 1) + "::" + types[i];
        partition += (i > run.nset ? "," : "") + cast;
        match += (i > run.nset ? " AND t." : "t.") + run.quoted[i] + "=" + cast;
    }
    const QByteArray rows = "FROM unnest(" + arrays + ") WITH ORDINALITY AS v(" + columns + "o) WINDOW w AS (PARTITION BY "
        + partition + ")";
    if (run.family == Family::Delete)
        return "DELETE FROM " + run.table + " AS t USING (SELECT v.*, min(v.o) OVER w AS chosen " + rows
            + ") AS v WHERE v.o=v.chosen AND " + match + " RETURNING v.o";
    QByteArray set;
    for (int i = 0; i < run.nset; ++i)
        set += (i ? "," : "") + run.quoted[i] + "=v.c" + QByteArray::number(i + 1) + "::" + types[i];
    return "UPDATE " + run.table + " AS t SET " + set + " FROM (SELECT v.*, max(v.o) OVER w AS chosen, array_agg(v.o) OVER w AS "
        + "sharing " + rows + ") AS v WHERE v.o=v.chosen AND " + match + " RETURNING v.sharing";
}

} // namespace

namespace pgwriter {

char startKeyedBlocks(PostgresWriter& w, PostgresWriterRun& run, OneRow* first)
{
    const int n = run.columns.size();
    // The columns' types, for the casts of the arrays' texts.
    const QByteArray discovery = typeDiscoveryStatement(run.table, run.quoted);
    PgResult result(pq.PQexec(run.conn.get(), discovery.constData()));
    if (result.status() != libpq::PGRES_TUPLES_OK) {
        writerFailed(w,
                     QStringLiteral("Error: cannot get column's types (Oid): %1")
                         .arg(resultText(run.conn.get(), result.get())));
        return 1;
    }
    QByteArray oids;
    for (int i = 0; i < n; ++i)
        oids += (i ? "," : "") + QByteArray::number(pq.PQftype(result.get(), i));
    result.reset(pq.PQexec(run.conn.get(),
                           ("SELECT format_type(o, NULL) FROM unnest(ARRAY[" + oids
                            + "]::oid[]) WITH ORDINALITY AS x(o, i) ORDER BY i")
                               .constData()));
    if (result.status() != libpq::PGRES_TUPLES_OK || pq.PQntuples(result.get()) != n) {
        writerFailed(w,
                     QStringLiteral("Error: cannot get column's types (Oid): %1")
                         .arg(resultText(run.conn.get(), result.get())));
        return 1;
    }
    QList<QByteArray> types;
    for (int i = 0; i < n; ++i)
        types.append(QByteArray(pq.PQgetvalue(result.get(), i, 0)));
    result.reset();

    run.keyedArrays.reset(new TextBuffer[size_t(n)]);
    run.keyedMarks.assign(size_t(n), 0);
    run.values.assign(size_t(n), nullptr);
    for (int i = 0; i < n; ++i)
        if (!run.keyedArrays[i].open(65536))
            return writerFailed(w, QStringLiteral("Error: out of memory while converting parameters."));
    run.statement = keyedStatement(run, types);
    MainUI::addLog(3, QStringLiteral("About to execute:\n  ") + QString::fromUtf8(run.statement) + QStringLiteral("\n"));
    {
        const PgResult prepared(pq.PQprepare(run.conn.get(), kKeyedStatement, run.statement.constData(), n, nullptr));
        if (prepared.status() != libpq::PGRES_COMMAND_OK)
            return writerFailed(w,
                                QStringLiteral("Error: cannot prepare sql command: %1")
                                    .arg(resultText(run.conn.get(), prepared.get())));
    }
    run.savepoints = w.commitInterval > 0 && w.errorMode == 1;
    if (run.savepoints && !prepareSavepointStatement(w, run))
        return 1;
    if (w.commitInterval > 0 && !openTransaction(w, run))
        return 1;
    run.filling = run.emitting = 0;
    run.saved = nextKeyedBlock;
    run.routine = nextKeyedBlock;
    return keyedBlock(w, run, first);
}

} // namespace pgwriter

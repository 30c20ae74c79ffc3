// With errorMode 1, a block the server refused is run again in parts, down to
// single rows where needed, so that every row the server accepts is written
// and only the rows it refuses get "ERROR", each named in the log with the
// server's reason. Inside transactions each attempt is guarded by a savepoint.
// Functions returning bool return true when they worked.
#pragma once

#include "postgres/libpq_api.h"
#include "writer_values.h"

#include "common/held_rows.h"

#include <QString>

class PostgresWriter;
struct PostgresWriterRun;

namespace pgwriter {

class TextBuffer;

struct PartOutcome {
    enum Kind { Written, Refused, Critical };
    Kind kind = Written;
    int refusedAt = -1; // Refused: the part's row the server refused, -1 when not known
    QString reason;    // Refused: the server's message
};

// Runs count pending rows again as one statement (or batch). On Written it
// has given each of them its status; on Critical the run was marked failed.
using RunPart = PartOutcome (*)(PostgresWriter& w, PostgresWriterRun& run, const HeldRows::Pending* rows,
                                int count);

// Writes one row's cells into out: a COPY line, a statement. rows: the rows
// before it in the same text.
using RenderRow = Written (*)(TextBuffer& out, PostgresWriterRun& run, const char* const* cellArray, int rows,
                              int* nulColumn);

// Renders count pending rows again into the run's retry text. False, with the
// run marked failed, when memory runs out.
bool renderRetryRows(PostgresWriter& w, PostgresWriterRun& run, const HeldRows::Pending* rows, int count,
                     RenderRow render);

// Inside transactions with errorMode 1: the savepoint statement is prepared
// once (named, so that the unnamed statement of the blocks stays), set before
// every block and every part, and rolled back to when one fails. Each returns
// false when the run ends (marked failed).
[[nodiscard]] bool prepareSavepointStatement(PostgresWriter& w, PostgresWriterRun& run);
[[nodiscard]] bool markSavepoint(PostgresWriter& w, PostgresWriterRun& run);
[[nodiscard]] bool returnToSavepoint(PostgresWriter& w, PostgresWriterRun& run);

// The pending rows of arena failed as one statement (COPY, prepared block):
// runs halves of them again, and halves of failed halves. False when the run
// ends.
[[nodiscard]] bool rerunInHalves(PostgresWriter& w, PostgresWriterRun& run, HeldRows& arena, RunPart part);

// The pending rows of arena failed as one batch at row refusedAt for reason:
// the rows before it are good, that row is bad, and the rest is tried in
// batches that grow while they pass; a batch that fails at a row not known
// is run again in halves. False when the run ends.
// checkNamedRow: a row named by its place behind other rows is run alone
// before it counts as bad (the server's count of COPY lines is trusted only
// that far).
[[nodiscard]] bool rerunInBatches(PostgresWriter& w, PostgresWriterRun& run, HeldRows& arena, int refusedAt,
                                  const QString& reason, RunPart part, bool checkNamedRow);

// Whether the server refused a statement for a reason no smaller block can
// cure, so that running its rows again in parts would only repeat it: a
// read-only transaction (a standby, default_transaction_read_only), no
// privilege for the table, a lost connection, a full disk or another lack
// of resources that is not the statement's size, a server shutting down.
// Such a refusal ends the run in every errorMode.
bool incurable(const PGresult* result);

// The answer to a part was lost (answerLost): its rows become "ERROR" and
// the log says they may have been stored.
void lostPart(PostgresWriter& w, PostgresWriterRun& run, const HeldRows::Pending* rows, int count);

// The row of a refused COPY the server names ("COPY t, line 5: ..."),
// counted from 0, or -1.
int copyLineOf(const QString& reason);

} // namespace pgwriter

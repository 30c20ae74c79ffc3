// The "Postgres" action: runs SQL on a PostgreSQL server and outputs the
// result rows (text or binary results), or runs one statement per input row.
// Functions returning bool return true when they worked.
#pragma once

#include "postgres/connection_stop.h"
#include "postgres/libpq_api.h"
#include "postgres/libpq_connection.h"
#include "postgres/libpq_result.h"
#include "postgres/postgres_login.h"
#include "binary_statement.h"
#include "copy_rows.h"
#include "held_result_rows.h"
#include "row_batches.h"
#include "value_decoders.h"

#include "host/row_buffer.h"
#include "common/action_descriptors.h"

#include <QString>
#include <cstdint>
#include <utility>
#include <vector>

class PostgresReader : public DescribedAction<PostgresReader, PostgresAction>, public PostgresLogin {
public:
    PostgresReader(XMLNode node, GlobalParameters* parameters);
    ~PostgresReader() override;

    UpdateClassWidget* createEditor(QWidget* parent) override;
    void save(QTextStream& out, const QString& indent) override;
    int init() override;
    int close() override;
    void setComputeFunction() override;
    void wakeAll() override;

    // Settings, named like their XML attributes.
    QString sql;
    QString sqlCol;
    // (host, port, db, login and password: PostgresLogin)
    QString pqoption;
    int operation = 0;
    bool debug = false;
    bool stopUR = true;
    bool binary = false;
    bool returnNullRow = false;
    bool moneyIsFloat = false;
    bool numIsFloat = false;
    bool trim = true;

private:
    // Row routines.
    char startQuery();
    char nextRowStatic();
    char nextRowSingle();
    char nextRowDynamic();
    // Operation 1 over rows read through a binary COPY.
    char nextRowCopy();

    char startDynamic();
    // Sends the statement of operations 0 and 1 for results in format (0
    // text, 1 binary); binary results go through binaryStatement. False when
    // it could not be sent or the server refused it (queryFailed tells).
    [[nodiscard]] bool sendStatement(const QByteArray& text, int format);
    // Operation 0: sends the statement and reads its whole result.
    char startWholeResult(const QByteArray& text, int format);
    // Reads the results of the statement sent to their end, the rows of each
    // piece decoded on arrival into held. The last status that was not a
    // piece of rows, or -1 when no result came.
    int receiveWholeResult();
    // The decoding thread: decodes the batches until their end.
    void decodeBatches(RowBatches& batches);
    // Decodes the rows of a batch into held (first: the index of its first
    // row in the whole result).
    void decodeBatch(const RowBatches::Batch& batch, int64_t first);
    // Operation 1: the COPY of the rows has begun; plans the columns and
    // passes the first row on (the routine's value).
    char startCopyRows();
    // The next COPY row into copyValues: 1, or 0 at the end of a statement
    // that ended well, or -1 after its one message.
    int nextCopyRow();
    // The statement was refused or failed: one message, run failed.
    char queryFailed();
    // The one row of NULLs of an empty result (returnNullRow).
    void emitNullRow();

    // After the columns were planned from r: shapes the output row and
    // passes the first row on (the one of NULLs of an empty result with
    // returnNullRow); the routine's value.
    char firstRow(const PGresult* r);
    // The decoders of the columns of r, without touching the output row; the
    // types not recognised are kept for shapedOutput to report.
    void planDecoders(const PGresult* r);
    // Names and types the output row's columns after r.
    void shapeOutput(const PGresult* r);
    // shapeOutput, then reports the types not recognised; false when the run
    // ends (such a type with stopUR).
    [[nodiscard]] bool shapedOutput(const PGresult* r);
    // Decodes row of r into rowCells, the last column first; returns the column
    // whose cell could not be made, or -1.
    int decodeRow(const PGresult* r, int row, char** rowCells, RowBuffer& cells);
    // The same for a row given as its values (null for NULL) and lengths.
    int decodeValues(const char* const* values, const int* lengths, char** rowCells, RowBuffer& cells);
    // The message for a cell that could not be made from a value of length
    // bytes (columns named by r; index: the row's number in the whole
    // result).
    QString cellFailure(const PGresult* r, int column, const char* slot, int length, int64_t index) const;
    // Fills the output row from result row rowCounter: 0, or 1 at the end, or
    // -1 when a value does not fit in a cell (run marked failed).
    int emitResultRow();
    char emitStreamedRow();
    void processDynamicRow(OneRow* in);
    char singleRowFailure();
    void finishConnection();
    // A stop was asked for (wakeAll or the host's run status).
    bool stopped() const;
    // Ends a stopped run quietly.
    char stoppedRun();

    int64_t rowCounter = 0;
    int64_t rowsEmitted = 0; // result rows passed on, over all results
    int64_t resultRowCount = 0;
    int columnCount = 0;
    int sqlColIndex = -1;
    PgConnection conn;
    PgResult result;
    std::vector<ValueDecoder> decoders;
    std::vector<char*> nullCells;
    std::vector<int> metaTypes;
    // Columns whose type is not recognised: (type, column).
    std::vector<std::pair<Oid, int>> unrecognised;
    // Operation 0: the rows held until the statement has ended, the piece that
    // shapes the output row, and why the rows after the held ones cannot be
    // passed on (empty: they all are).
    HeldResultRows held;
    PgResult shape;
    QString heldFailure;
    bool decoderFailed = false;
    // Operation 0 met a COPY of the user's (heldFailure says so).
    bool clientCopy = false;
    // One row's values out of a batch.
    std::vector<const char*> wireValues;
    std::vector<int> wireLengths;
    uint32_t status = 0;
    double rowsAffected = 0;
    uint32_t errorCount = 0;
    // What wakeAll uses, from the host's thread, to stop the run.
    ConnectionStop stop;
    bool needNextResult = false;
    BinaryStatement binaryStatement;
    // Rows read through a binary COPY: the reader and one row's values.
    CopyRows copyRows;
    std::vector<const char*> copyValues;
    std::vector<int> copyLengths;
    bool copyRowPending = false;
    RowBuffer buffer{20000};
    QString scratch;
};

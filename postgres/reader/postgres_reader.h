// The "Postgres" action: runs SQL on a PostgreSQL server and outputs the
// result rows (text or binary results), or runs one statement per input row.
// Functions returning bool return true when they worked.
#pragma once

#include "postgres/connection_stop.h"
#include "postgres/libpq_api.h"
#include "postgres/libpq_result.h"
#include "postgres/postgres_login.h"
#include "value_decoders.h"

#include "host/row_buffer.h"
#include "common/action_descriptors.h"

#include <QString>
#include <cstdint>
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

    char startDynamic();
    // Plans the output row from the current result; false when the run ends
    // (unrecognised type with stopUR).
    [[nodiscard]] bool planOutputRow();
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
    PGconn* conn = nullptr;
    PgResult result;
    std::vector<ValueDecoder> decoders;
    std::vector<char*> nullCells;
    uint32_t status = 0;
    double rowsAffected = 0;
    uint32_t errorCount = 0;
    // What wakeAll uses, from the host's thread, to stop the run.
    ConnectionStop stop;
    bool needNextResult = false;
    RowBuffer buffer{20000};
    QString scratch;
};

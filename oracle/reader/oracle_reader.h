// The "OracleOCI" action: runs SQL on Oracle through OCI and outputs the
// result rows, or runs one statement per input row.
#pragma once

#include "oracle/oci_connection.h"
#include "fetch_columns.h"

#include "common/action_descriptors.h"

#include <cstdint>
#include <vector>

class OracleReader : public DescribedAction<OracleReader, OracleOCIAction> {
public:
    OracleReader(XMLNode node, GlobalParameters* parameters);
    ~OracleReader() override;

    UpdateClassWidget* createEditor(QWidget* parent) override;
    void save(QTextStream& out, const QString& indent) override;
    int init() override;
    int close() override;
    void setComputeFunction() override;
    double computeCompletion() override;

    // Settings, named like their XML attributes.
    OciConnection connection;
    int mode = 0;         // 0 SELECT with output rows, 1 statement without output, 2+ one statement per input row
    bool trim = true;     // strip blanks around text values
    bool newMode = true;  // column type mapping of documents after 3.01
    int dateFormat = 0;   // 0 DATE as "yyyyMMdd hh:mm:ss", 1 as "yyyyMMdd"
    bool numIsFloat = false; // with newMode, NUMBER columns become number cells
    bool debug = false;   // log the SQL before running it
    QString SQLCol = QStringLiteral("sql"); // input column holding the SQL (mode 2)
    QString SQL = QStringLiteral("");       // the statement (modes 0 and 1)

private:
    // Row routines: modes 0 and 1, then the fetch; mode 2 and more.
    char startResult();
    char nextFetchedRow();
    char startPerRowSql();
    char nextPerRowSql();

    // Describes and defines the n result columns; 0 ready, 1 failed.
    char defineColumns(int n);
    // Fails the run over a value of the current row that cannot be read.
    char failCell(int column, oci::ub2 code);
    void processSqlRow(OneRow* in);
    // One per-row error, at most kReportCap a run.
    void reportRowError(const QString& text);
    void releaseFetchState();

    std::vector<FetchColumn> columns;
    FetchMemory memory;
    char** outCells = nullptr;
    uint32_t rowsFetched = 0;
    uint32_t nextIndex = 0;
    uint32_t fetchRows = 1; // rowBuffer, at least 1
    int64_t rowCounter = 0;
    int sqlColIndex = -1;
    uint32_t status = 0; // the "_OracleStatus" integer cell
    int errorCount = 0;
    bool perRowMode = false;
    QString scratch;
};

// The "upsertOCI" action: inserts, updates or deletes its input rows in an
// Oracle table in bound row blocks, passing each row on with a status.
#pragma once

#include "oracle/oci_connection.h"
#include "bind_area.h"
#include "writer_plan.h"

#include "common/held_rows.h"
#include "common/row_test.h"
#include "host/buffer_writer.h"
#include "common/action_descriptors.h"

#include <cstdint>
#include <vector>

class OracleWriter : public DescribedAction<OracleWriter, UpsertOCIAction> {
public:
    OracleWriter(XMLNode node, GlobalParameters* parameters);
    ~OracleWriter() override;

    UpdateClassWidget* createEditor(QWidget* parent) override;
    void save(QTextStream& out, const QString& indent) override;
    int init() override;
    int close() override;
    void setComputeFunction() override;

    enum Operation { Insert = 0, Update = 1, Delete = 2 };
    enum ErrorMode { AlwaysAbort = 0, AbortOnCriticalError = 1 };

    // Settings, named like their XML attributes. connection.rowBuffer is the
    // number of rows per execution.
    OciConnection connection;
    int operation = Insert;
    QString table;               // expanded and trimmed at run time, used as written
    QStringList keyCols;         // update and delete
    QStringList updateCols;      // insert or update when not writeAllColumns
    QStringList timeCols;        // DATE targets that hold a time of day
    bool writeAllColumns = true;
    bool writeAllRows = true;    // false: only rows whose testCol equals testValue
    QString testCol;
    QString testValue;
    QString statusName = QStringLiteral("Oracle_Status_1");
    int errorMode = AlwaysAbort;
    bool autoSQL = true;         // false: run SQL instead of the generated statement
    QString SQL;
    QString dateFormat = QStringLiteral("YYYYMMDD");
    QString dateTimeFormat = QStringLiteral("YYYYMMDD HH24:MI:SS");
    QString timeFormat = QStringLiteral("HH24:MI:SS");
    int minimumBind = 0;         // smallest text bind slot in bytes
    bool allowStrangeChars = false;

private:
    // Row routines: the first call (column plan, describe, statement, binds),
    // filling a block, emitting an executed block.
    char firstCall();
    char nextRows();
    char emitRows();

    // Describes the bound columns and prepares the statement; 0 or 1.
    char prepareStatement(const OciLogin& login, const QString& table, const QString& customSql);
    char bindColumns();
    // Adds rows to the block from in on; returns the routine's result.
    char fillBlock(OneRow* in);
    char executeBlock();
    // Ends the run as failed (text logged first unless empty) with the block
    // held: its rows are rolled back and passed on as ERROR, one a call, as
    // every writer ends a failed run; returns the routine's result.
    char failWithBlock(const QString& text);
    // Logs an OCI row error while fewer than the cap were reported.
    void reportRowError(const QString& text);
    void emitRow(char** cells, int columnCount, uint8_t status);
    bool rowSelected(OneRow* in);
    bool stopped() const;

    WriterPlan plan;
    BindArea binds;
    BufferWriter serializer;
    HeldRowPool heldPool;
    // The input rows of the block, with the statuses that are not OK.
    HeldRows blockRows{heldPool};
    std::vector<HeldRows::Pending> pendingRows; // the OK rows of blockRows, after an execution
    uint32_t blockRowsMax = 1; // rowBuffer, at least 1
    uint32_t rowsInBlock = 0;
    int64_t rowsDone = 0;
    int errorCount = 0;
    bool endOfInput = false;
    int testIndex = -1;
    OCIError* rowError = nullptr;
    DateFormats formats;
    RowTest rowTest; // resolved when testIndex is
};

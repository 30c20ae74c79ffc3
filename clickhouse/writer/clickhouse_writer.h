// The ClickHouse writer: turns every input row into one TabSeparated line,
// collects lines in a batch buffer and sends each full batch with the curl
// program. Two batch buffers of up to bufferSize MB each: one is sent while
// the other fills. The rows of a batch are held until the server has
// answered for it, then passed on in input order with their status: "OK"
// when the server took the batch, "ERROR" when it did not or the batch was
// never sent, "SKIPPED" for rows the row selection left out. Functions
// returning bool return true when they worked.
#pragma once

#include "clickhouse/clickhouse_login.h"
#include "clickhouse/transport/curl_program.h"
#include "tsv_formatters.h"
#include "writer_batch_buffer.h"
#include "writer_batch_sender.h"

#include "common/action_descriptors.h"
#include "common/held_rows.h"
#include "common/row_test.h"
#include "host/buffer_writer.h"

#include <QByteArray>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QVector>

#include <atomic>

class ClickHouseWriter : public DescribedAction<ClickHouseWriter, UpsertClickHouseAction>, public ClickHouseLogin {
public:
    ClickHouseWriter(XMLNode node, GlobalParameters* parameters);
    ~ClickHouseWriter() override;

    UpdateClassWidget* createEditor(QWidget* parent) override;
    void save(QTextStream& out, const QString& indent) override;
    int init() override;
    int close() override;
    void wakeAll() override;
    void setComputeFunction() override;

    // Settings, named like their XML attributes (the connection: ClickHouseLogin).
    QString table;
    bool writeAllColumns = true;
    QStringList updateCols;
    bool writeAllRows = true;
    QString testCol;
    QString testValue;
    QString statusName;
    int bufferSize = 10; // MB
    int retry = 5;
    int authenMode = 0; // 0: ClickHouse headers, else HTTP Basic
    QString curlParam;
    bool allowStrangeChars = false;
    bool runSQLClose = false;
    QString SQLClose;
    int statusMode = 0;

    // The curl program (empty: ../curl/curl beside the application folder).
    QString curlProgramPath;

private:
    char firstRow();
    [[nodiscard]] bool prepareRun(OneRow* row);
    char nextRow();
    char takeRow(OneRow* row);
    bool formatRow(OneRow* row);
    bool holdRow(const char* const* cellArray);
    [[nodiscard]] bool prepareComposites(OneRow* row);
    [[nodiscard]] bool learnCompositeColumns(OneRow* row);
    char batchFull(OneRow* row);
    char endOfInput();
    char finishEnding();
    char stopRun();
    bool finishFlight();
    char endWithHeldRows(OneRow* current);
    char emitHeld();
    [[nodiscard]] bool resolveColumns(OneRow* row, const QStringList& chosen);
    bool startSend();
    int freeHeld() const;
    void clearSpent();
    void queueEmit(int held);
    [[nodiscard]] bool sendClosingStatement();
    void passOn(OneRow* row, int status);
    bool rowSelected(OneRow* row);
    bool stopping() const;
    void warnWaitingForAnswer();

    CurlProgram curl;
    CurlProgram describer; // asks for the table's description, once
    WriterBatchSender sender{curl};
    QVector<int> columns;
    QVector<TsvFieldWriter> fieldWriters;
    QVector<int> textPositions;      // of the text columns in columns
    QVector<int> compositePositions; // of the array and tuple columns
    bool described = false;          // the table's description was asked for
    int testIndex = -1;
    QString tableName;
    QString closingStatement; // SQLClose expanded
    QString serverUrl; // url, with http:// when it names no scheme
    QString insertUrl;
    QByteArray statementHeader;
    WriterBatchBuffer buffers[2];
    int filling = 0; // the buffer being filled; the other may be on its way
    char* batch = nullptr;
    char* batchPos = nullptr;
    char* batchEnd = nullptr;
    int batchLines = 0;
    qint64 inputRows = 0; // input rows read, the current one included

    // Copies of the rows: of the batch being filled, of the one on its way,
    // and of one whose rows are being passed on; their memory is shared.
    BufferWriter heldShape;
    HeldRowPool heldPool;
    HeldRows held[3] = {HeldRows(heldPool), HeldRows(heldPool), HeldRows(heldPool)};
    int fillHeld = 0;
    int flightHeld = -1;
    int emitQueue[3] = {0, 0, 0};
    int emitCount = 0;
    int emitIndex = 0;
    bool doneAfterEmit = false; // the run ends once the queue is passed on
    bool ending = false;        // the input ended; the last batch is on its way
    std::atomic<bool> stopAsked{false};
    RowTest rowTest; // resolved when testIndex is

    // The batch on its way, for the warning a stop logs at once (from the
    // thread that stops the run): a second stop may end the program before
    // the answer can be waited for.
    QMutex flightMutex;
    bool flightOn = false;
    bool flightWarned = false;
    qint64 flightFirst = 0;
    qint64 flightLast = 0;
};

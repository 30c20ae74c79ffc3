// The ClickHouse writer: turns every input row into one TabSeparated line,
// collects lines in a batch buffer and sends each full batch with the curl
// program; every row is passed on with a status ("OK" or "SKIPPED").
// Two batch buffers of bufferSize MB each: one is sent while the other fills.
#pragma once

#include "transport/curl_program.h"
#include "tsv_formatters.h"
#include "writer_batch_buffer.h"
#include "writer_batch_sender.h"

#include "host/action_item.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

class ClickHouseWriter : public ActionItem {
public:
    ClickHouseWriter(XMLNode node, GlobalParameters* parameters);
    ~ClickHouseWriter() override;

    const char* getName() override;
    UpdateClassWidget* createEditor(QWidget* parent) override;
    QPixmap* getIcon(double size) override;
    QString getDescription() override;
    void showHelp() override;
    QStringList getTags() override;
    QStringList getKeywords() override;
    void save(QTextStream& out, const QString& indent) override;
    int init() override;
    int close() override;
    void wakeAll() override;
    void setComputeFunction() override;
    ActionItem* createFromXML(XMLNode node, GlobalParameters* parameters) override;

    // Settings, named like their XML attributes.
    QString url;
    QString login;
    QString password;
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
    char nextRow();
    char writeRow(OneRow* row);
    bool setUpColumns(OneRow* row);
    bool flushBatch();
    bool finishSend();
    bool runClosingStatement();
    void passOn(OneRow* row, int status);
    bool rowSelected(OneRow* row);

    CurlProgram curl;
    WriterBatchSender sender{curl};
    QVector<int> columns;
    QVector<TsvFormatter> formatters;
    int testIndex = -1;
    QString tableName;
    QByteArray statementHeader;
    WriterBatchBuffer buffers[2];
    int filling = 0; // the buffer being filled; the other may be on its way
    char* batch = nullptr;
    char* batchPos = nullptr;
    char* batchEnd = nullptr;
    int batchLines = 0;
    QString scratch;
};

// The "Postgres" action: runs SQL on a PostgreSQL server and outputs the
// result rows (text or binary results), or runs one statement per input row.
#pragma once

#include "libpq_api.h"
#include "value_decoders.h"

#include "host/action_item.h"
#include "host/row_buffer.h"

#include <QMutex>
#include <QString>
#include <atomic>
#include <cstdint>
#include <vector>

class PostgresReader : public ActionItem {
public:
    PostgresReader(XMLNode node, GlobalParameters* parameters);
    ~PostgresReader() override;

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
    void setComputeFunction() override;
    void wakeAll() override;
    ActionItem* createFromXML(XMLNode node, GlobalParameters* parameters) override;

    // Settings, named like their XML attributes.
    QString sql;
    QString sqlCol;
    QString host;
    QString port;
    QString pqoption;
    QString db;
    QString login;
    QString password;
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
    // Plans the output row from the current result; true when the run ends
    // (unrecognised type with stopUR).
    bool planColumns();
    // Fills the output row from result row rowCounter; true at the end.
    bool emitResultRow();
    void processDynamicRow(OneRow* in);
    char singleRowFailure();
    void finishConnection();
    void freeCancel();

    int64_t rowCounter = 0;
    int64_t resultRowCount = 0;
    int columnCount = 0;
    int sqlColIndex = -1;
    PGconn* conn = nullptr;
    PGresult* result = nullptr;
    std::vector<ValueDecoder> decoders;
    std::vector<char*> nullCells;
    uint32_t status = 0;
    double rowsAffected = 0;
    uint32_t errorCount = 0;
    QMutex mutex;
    std::atomic<bool> cancelled{false};
    // Operation 1: a query is streaming, so wakeAll may cancel it.
    std::atomic<bool> streaming{false};
    // Cancel request of the streaming query, usable from wakeAll's thread.
    QMutex cancelMutex;
    PGcancel* cancelRequest = nullptr;
    bool needNextResult = false;
    RowBuffer buffer{20000};
    QString scratch;
};

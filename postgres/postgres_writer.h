// The "upsertPostgre" action: inserts, updates, upserts or deletes its input
// rows in a PostgreSQL table, with SQL or COPY, with a status per row.
#pragma once

#include "connection_stop.h"

#include "host/action_item.h"

#include <QString>
#include <QStringList>

struct PostgresWriterRun;

class PostgresWriter : public ActionItem {
public:
    PostgresWriter(XMLNode node, GlobalParameters* parameters);
    ~PostgresWriter() override;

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
    QString host;
    QString port;
    QString db;
    QString login;
    QString password;
    QString table;
    int operation = 0;
    int rowSetBufferSize = 1;
    int commitInterval = 0;
    bool allowStrangeChars = false;
    QString statusName;
    int statusMode = 0;
    int errorMode = 1;
    bool writeAllRows = true;
    bool writeAllColumns = true;
    QString testCol;
    QString testValue;
    QStringList keyCols;
    QStringList updateCols;

    // State of a run, from init to close (writer_run.h).
    PostgresWriterRun* run = nullptr;
    // What wakeAll uses, from the host's thread, to stop the run.
    ConnectionStop stop;

private:
    char step();
};

// The "upsertPostgre" action: inserts, updates, upserts or deletes its input
// rows in a PostgreSQL table, with SQL or COPY, with a status per row.
#pragma once

#include "postgres/connection_stop.h"
#include "postgres/postgres_login.h"

#include "common/action_descriptors.h"

#include <QString>
#include <QStringList>
#include <memory>

struct PostgresWriterRun;

class PostgresWriter : public DescribedAction<PostgresWriter, UpsertPostgreAction>, public PostgresLogin {
public:
    PostgresWriter(XMLNode node, GlobalParameters* parameters);
    ~PostgresWriter() override;

    UpdateClassWidget* createEditor(QWidget* parent) override;
    void save(QTextStream& out, const QString& indent) override;
    int init() override;
    int close() override;
    void setComputeFunction() override;
    void wakeAll() override;

    // Settings, named like their XML attributes (the connection: PostgresLogin).
    QString table;
    int operation = 0; // a pgwriter::PgOperation as saved (pg_operation.h)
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
    std::unique_ptr<PostgresWriterRun> run;
    // What wakeAll uses, from the host's thread, to stop the run.
    ConnectionStop stop;

private:
    char step();
};

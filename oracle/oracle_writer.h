// The "upsertOCI" action: inserts, updates or deletes its input rows in an
// Oracle table in bound row blocks, passing each row on with a status.
#pragma once

#include "oci_connection.h"

#include "host/action_item.h"

class OracleWriter : public ActionItem {
public:
    OracleWriter(XMLNode node, GlobalParameters* parameters);

    const char* getName() override;
    QPixmap* getIcon(double size) override;
    QString getDescription() override;
    void showHelp() override;
    QStringList getKeywords() override;
    UpdateClassWidget* createEditor(QWidget* parent) override;
    ActionItem* createFromXML(XMLNode node, GlobalParameters* parameters) override;
    void save(QTextStream& out, const QString& indent) override;
    int init() override;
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
    char refusedRoutine();
};

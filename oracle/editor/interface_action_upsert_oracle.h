// The editor of the "upsertOCI" writer: connection, table, operation,
// columns, date formats, block size, error handling, row selection, bindings
// and the optional hand-written SQL, written straight into the action.
#pragma once

#include "host/update_class_widget.h"

class OracleWriter;
class QButtonGroup;
class QPushButton;
class SqlHighlighter;

namespace Ui {
class Interface_ActionUpsertOracle;
}

class Interface_ActionUpsertOracle : public UpdateClassWidget {
    Q_OBJECT
public:
    Interface_ActionUpsertOracle(QWidget* parent, OracleWriter* action);
    ~Interface_ActionUpsertOracle() override;

    void commitDisplayedProperties() override;

private slots:
    void on_leConnString_textChanged(const QString& text);
    void on_leUser_textChanged(const QString& text);
    void on_lePassword_textChanged(const QString& text);
    void on_leTable_textChanged(const QString& text);
    void on_leEqualValue_textChanged(const QString& text);
    void on_leDateFormat_textChanged(const QString& text);
    void on_leTimeFormat_textChanged(const QString& text);
    void on_leTimeStampFormat_textChanged(const QString& text);
    void on_leStatusColName_textChanged(const QString& text);
    void on_rbInsert_clicked();
    void on_rbUpdate_clicked();
    void on_rbDelete_clicked();
    void on_pbPrimaryKeys_clicked();
    void on_pbColumnsToUpdate_clicked();
    void on_pbTimeColumns_clicked();
    void on_rbInsertAll_clicked();
    void on_rbInsertUD_clicked();
    void on_rbWriteAllRows_clicked();
    void on_rbWriteSelectedRows_clicked();
    void on_pbTestVar_clicked();
    void on_cmbError_currentIndexChanged(int index);
    void on_sbMinimumBind_valueChanged(int value);
    void on_spBufferRowSize_valueChanged(int value);
    void on_cbAllowStrangeChars_clicked(bool checked);
    void on_labelDownload_linkActivated(const QString& link);
    void on_cmbSQLMode_currentIndexChanged(int index);
    void on_SQLEditingFinished();

private:
    // Stores operation m and fits keys, columns and texts to it.
    void showOperation(int m);

    Ui::Interface_ActionUpsertOracle* ui;
    OracleWriter* action;
    QButtonGroup* operations;
    bool loading = true;
    SqlHighlighter* highlighter = nullptr;
};

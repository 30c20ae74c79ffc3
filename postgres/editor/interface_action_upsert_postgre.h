// The editor of the "upsertPostgre" writer: connection, table, operation,
// columns, blocks, transactions, status column and row selection, written
// straight into the action.
#pragma once

#include "host/update_class_widget.h"

class PostgresWriter;

namespace Ui {
class Interface_actionUpsertPostgre;
}

class Interface_actionUpsertPostgre : public UpdateClassWidget {
    Q_OBJECT
public:
    Interface_actionUpsertPostgre(QWidget* parent, PostgresWriter* action);
    ~Interface_actionUpsertPostgre() override;

    void commitDisplayedProperties() override;

private slots:
    void on_leHost_textChanged(const QString& text);
    void on_lePort_textChanged(const QString& text);
    void on_leDBName_textChanged(const QString& text);
    void on_leLogin_textChanged(const QString& text);
    void on_lePassword_textChanged(const QString& text);
    void on_leTable_textChanged(const QString& text);
    void on_cmbMode_currentIndexChanged(int index);
    void on_pbPrimaryKeys_clicked();
    void on_rbInsertAll_clicked();
    void on_rbInsertUD_clicked();
    void on_pbColumnsToUpdate_clicked();
    void on_cmbError_currentIndexChanged(int index);
    void on_rbWriteAllRows_clicked();
    void on_rbWriteSelectedRows_clicked();
    void on_pbTestVar_clicked();
    void on_leEqualValue_textChanged(const QString& text);
    void on_leStatusColName_textChanged(const QString& text);
    void on_spBufferRowSize_valueChanged(int value);
    void on_rbAutoCommit_clicked();
    void on_rbTransaction_clicked();
    void on_spCommitSize_valueChanged(int value);
    void on_cbAllowStrangeChars_clicked(bool checked);
    void on_labelDownload_linkActivated(const QString& link);

private:
    // Stores operation m and fits the widgets to it: text operations run
    // with auto-commit only; keys and columns as the operation needs them.
    void applyOperationRule(int m);
    // The status column exists only with auto-commit.
    void applyStatusRule();

    Ui::Interface_actionUpsertPostgre* ui;
    PostgresWriter* action;
    bool loading = true;
    // The last group size chosen, restored when grouping is chosen again.
    int rememberedCommitSize = 1000;
};

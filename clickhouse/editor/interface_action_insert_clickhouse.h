// The editor of the "upsertClickHouse" writer: connection, table, columns,
// batches, status column, row selection and the closing statement, written
// straight into the action.
#pragma once

#include "host/update_class_widget.h"

#include <memory>

class ClickHouseWriter;

namespace Ui {
class Interface_ActionInsertClickHouse;
}

class Interface_ActionInsertClickHouse : public UpdateClassWidget {
    Q_OBJECT
public:
    Interface_ActionInsertClickHouse(QWidget* parent, ClickHouseWriter* action);
    ~Interface_ActionInsertClickHouse() override;

    void commitDisplayedProperties() override;

    // Stores the closing statement once its editor loses focus.
    void on_SQLCloseEditingFinished();

private slots:
    void on_leHost_textChanged(const QString& text);
    void on_leLogin_textChanged(const QString& text);
    void on_lePassword_textChanged(const QString& text);
    void on_leTable_textChanged(const QString& text);
    void on_rbInsertAll_clicked();
    void on_rbInsertUD_clicked();
    void on_pbColumnsToUpdate_clicked();
    void on_rbWriteAllRows_clicked();
    void on_rbWriteSelectedRows_clicked();
    void on_pbTestVar_clicked();
    void on_leEqualValue_textChanged(const QString& text);
    void on_leStatusColName_textChanged(const QString& text);
    void on_spBufferRowSize_valueChanged(int value);
    void on_cmbAuthenticate_currentIndexChanged(int index);
    void on_cbAllowStrangeChars_clicked(bool checked);
    void on_leOptional_textChanged(const QString& text);
    void on_sbNRetry_valueChanged(int value);
    void on_cbRunSQL_clicked(bool checked);

private:

    std::unique_ptr<Ui::Interface_ActionInsertClickHouse> ui;
    ClickHouseWriter* action;
    bool loading = true;
};

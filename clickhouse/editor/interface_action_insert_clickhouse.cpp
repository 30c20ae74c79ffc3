// The "upsertClickHouse" writer's editor: fills the form from the action and
// stores every change straight back into it.
#include "interface_action_insert_clickhouse.h"

#include "widgets/editor_fields.h"

#include "ui_interface_actioninsertclickhouse.h"

#include "clickhouse/clickhouse_defaults.h"
#include "clickhouse/writer/clickhouse_writer.h"

#include "host/editor_support.h"
#include "host/main_ui.h"
#include "widgets/k_plain_text_edit.h"


Interface_ActionInsertClickHouse::Interface_ActionInsertClickHouse(QWidget* parent, ClickHouseWriter* action)
    : UpdateClassWidget(parent), ui(new Ui::Interface_ActionInsertClickHouse), action(action)
{
    loading = true;
    ui->setupUi(this);
    ui->leHost->setText(action->url);
    ui->leLogin->setText(action->login);
    ui->lePassword->setText(action->password);
    applyPasswordEcho(ui->lePassword);
    ui->leTable->setText(action->table);
    if (action->writeAllColumns)
        ui->rbInsertAll->setChecked(true);
    else
        ui->rbInsertUD->setChecked(true);
    ui->pbColumnsToUpdate->setText(stringFromStringList(action->updateCols, 50));
    // The sizes the run takes.
    ui->spBufferRowSize->setRange(1, kWriterMaxBufferSize);
    showStored(ui->spBufferRowSize, action->bufferSize);
    ui->cmbAuthenticate->setCurrentIndex(action->authenMode);
    ui->leOptional->setText(action->curlParam);
    showStored(ui->sbNRetry, action->retry);
    ui->leStatusColName->setText(action->statusName);
    if (action->writeAllRows)
        ui->rbWriteAllRows->setChecked(true);
    else
        ui->rbWriteSelectedRows->setChecked(true);
    ui->pbTestVar->setText(action->testCol);
    ui->leEqualValue->setText(action->testValue);
    ui->cbAllowStrangeChars->setChecked(action->allowStrangeChars);
    ui->cbRunSQL->setChecked(action->runSQLClose);
    ui->pteSQLClose->setPlainText(action->SQLClose);
    connect(ui->pteSQLClose, &KPlainTextEdit::editingFinished, this,
            &Interface_ActionInsertClickHouse::on_SQLCloseEditingFinished);
    loading = false;
}

Interface_ActionInsertClickHouse::~Interface_ActionInsertClickHouse()
{
    disconnectChildren(this);
}

// Brings the action up to date with what the form shows, without waiting for further signals.
void Interface_ActionInsertClickHouse::commitDisplayedProperties()
{
    // Table and buffer size are copied directly and do not mark the document modified; the calls
    // below go through the slots, which report a change.
    action->table = ui->leTable->text();
    action->bufferSize = ui->spBufferRowSize->value();
    on_leEqualValue_textChanged(ui->leEqualValue->text());
    on_leStatusColName_textChanged(ui->leStatusColName->text());
    // A closing statement still being typed has not lost the focus yet.
    on_SQLCloseEditingFinished();
}

// Like the other value slots, reports a modification only when storeChanged() returns true.
void Interface_ActionInsertClickHouse::on_leHost_textChanged(const QString& text)
{
    if (storeChanged(loading, &action->url, text))
        MainUI::documentWasModified();
}

void Interface_ActionInsertClickHouse::on_leLogin_textChanged(const QString& text)
{
    if (storeChanged(loading, &action->login, text))
        MainUI::documentWasModified();
}

void Interface_ActionInsertClickHouse::on_lePassword_textChanged(const QString& text)
{
    // Returns before the echo mode is touched as well; the constructor sets that itself once the
    // text is in place.
    if (loading)
        return;
    applyPasswordEcho(ui->lePassword);
    if (storeChanged(loading, &action->password, text))
        MainUI::documentWasModified();
}

void Interface_ActionInsertClickHouse::on_leTable_textChanged(const QString& text)
{
    if (storeChanged(loading, &action->table, text))
        MainUI::documentWasModified();
}

void Interface_ActionInsertClickHouse::on_rbInsertAll_clicked()
{
    // The two column buttons share this one flag: this slot sets it and on_rbInsertUD_clicked()
    // clears it.
    action->writeAllColumns = true;
    MainUI::documentWasModified();
}

void Interface_ActionInsertClickHouse::on_rbInsertUD_clicked()
{
    action->writeAllColumns = false;
    MainUI::documentWasModified();
}

void Interface_ActionInsertClickHouse::on_pbColumnsToUpdate_clicked()
{
    // Passes the address of the stored list together with the button that displays it, so the
    // choice is made on the action itself and not on a copy.
    chooseColumns(this, action, &action->updateCols, ui->pbColumnsToUpdate);
}

void Interface_ActionInsertClickHouse::on_rbWriteAllRows_clicked()
{
    action->writeAllRows = true;
    MainUI::documentWasModified();
}

void Interface_ActionInsertClickHouse::on_rbWriteSelectedRows_clicked()
{
    action->writeAllRows = false;
    MainUI::documentWasModified();
}

void Interface_ActionInsertClickHouse::on_pbTestVar_clicked()
{
    // When chooseColumn() returns false, the document is not marked modified.
    if (!chooseColumn(this, action, &action->testCol, ui->pbTestVar))
        return;
    MainUI::documentWasModified();
}

void Interface_ActionInsertClickHouse::on_leEqualValue_textChanged(const QString& text)
{
    if (storeChanged(loading, &action->testValue, text))
        MainUI::documentWasModified();
}

void Interface_ActionInsertClickHouse::on_leStatusColName_textChanged(const QString& text)
{
    // The status column, the curl options and the retry count report through propertiesChanged();
    // the other fields here call MainUI directly.
    if (storeChanged(loading, &action->statusName, text))
        propertiesChanged();
}

void Interface_ActionInsertClickHouse::on_spBufferRowSize_valueChanged(int value)
{
    if (storeChanged(loading, &action->bufferSize, value))
        MainUI::documentWasModified();
}

void Interface_ActionInsertClickHouse::on_cmbAuthenticate_currentIndexChanged(int index)
{
    // The index itself is stored as the mode, so the order of the entries in the form is part of
    // the data: reordering them would change the meaning of saved actions.
    if (storeChanged(loading, &action->authenMode, index))
        MainUI::documentWasModified();
}

void Interface_ActionInsertClickHouse::on_cbAllowStrangeChars_clicked(bool checked)
{
    action->allowStrangeChars = checked;
    MainUI::documentWasModified();
}

void Interface_ActionInsertClickHouse::on_leOptional_textChanged(const QString& text)
{
    if (storeChanged(loading, &action->curlParam, text))
        propertiesChanged();
}

void Interface_ActionInsertClickHouse::on_sbNRetry_valueChanged(int value)
{
    if (storeChanged(loading, &action->retry, value))
        propertiesChanged();
}

void Interface_ActionInsertClickHouse::on_cbRunSQL_clicked(bool checked)
{
    action->runSQLClose = checked;
    MainUI::documentWasModified();
}

void Interface_ActionInsertClickHouse::on_SQLCloseEditingFinished()
{
    const QString text = ui->pteSQLClose->toPlainText();
    // The signal comes whenever the focus leaves, edited or not, and commitDisplayedProperties()
    // calls this too. The comparison keeps an unchanged statement from marking the document
    // modified.
    if (action->SQLClose == text)
        return;
    action->SQLClose = text;
    MainUI::documentWasModified();
}

// Made here rather than with the action, so that the action needs no widgets.
UpdateClassWidget* ClickHouseWriter::createEditor(QWidget* parent)
{
    // The editor keeps a plain pointer to this action, so the action must outlive it. The widget
    // belongs to parent, as usual in Qt.
    return new Interface_ActionInsertClickHouse(parent, this);
}

// The "ClickHouse" reader's editor: fills the form from the action and stores
// every change straight back into it.
#include "interface_action_select_clickhouse.h"

#include "widgets/editor_fields.h"

#include "ui_interface_actionselectclickhouse.h"

#include "clickhouse/reader/clickhouse_reader.h"

#include "host/main_ui.h"


Interface_ActionSelectClickHouse::Interface_ActionSelectClickHouse(QWidget* parent, ClickHouseReader* action)
    : UpdateClassWidget(parent), ui(new Ui::Interface_ActionSelectClickHouse), action(action)
{
    // Filling the widgets fires the slots that setupUi() has connected. The flag tells them that
    // these values come from the action and are not edits.
    loading = true;
    ui->setupUi(this);
    ui->leConnString->setText(action->url);
    ui->leUser->setText(action->login);
    ui->lePassword->setText(action->password);
    // The password slot returns early during loading, so the echo mode is set explicitly here.
    applyPasswordEcho(ui->lePassword);
    ui->pteSQLCode->setPlainText(action->sql);
    showStored(ui->sbRowbuffer, action->bufferSize);
    ui->cbRO->setChecked(action->readOnly);
    ui->cbNoWarning->setChecked(action->noWarning);
    ui->cmbAuthenticate->setCurrentIndex(action->authenMode);
    showStored(ui->sbNRetry, action->retry);
    ui->cbDebug->setChecked(action->debug);
    ui->cbTrim->setChecked(action->trim);
    loading = false;
}

Interface_ActionSelectClickHouse::~Interface_ActionSelectClickHouse()
{
    disconnectChildren(this);
}

// Runs the slots of both spin boxes and of the statement again with the displayed values, so a
// change not yet stored reaches the action and is reported as usual. The other fields rely on
// their own signals.
void Interface_ActionSelectClickHouse::commitDisplayedProperties()
{
    on_sbRowbuffer_valueChanged(ui->sbRowbuffer->value());
    on_sbNRetry_valueChanged(ui->sbNRetry->value());
    on_pteSQLCode_textChanged();
}

void Interface_ActionSelectClickHouse::on_leConnString_textChanged(const QString& text)
{
    if (storeChanged(loading, &action->url, text))
        MainUI::documentWasModified();
}

void Interface_ActionSelectClickHouse::on_leUser_textChanged(const QString& text)
{
    if (storeChanged(loading, &action->login, text))
        MainUI::documentWasModified();
}

void Interface_ActionSelectClickHouse::on_lePassword_textChanged(const QString& text)
{
    if (loading)
        return;
    applyPasswordEcho(ui->lePassword);
    if (storeChanged(loading, &action->password, text))
        MainUI::documentWasModified();
}

void Interface_ActionSelectClickHouse::on_pteSQLCode_textChanged()
{
    // The signal of a plain text edit carries no text, so the whole statement is read back from
    // the widget on each change.
    if (storeChanged(loading, &action->sql, ui->pteSQLCode->toPlainText()))
        propertiesChanged();
}

void Interface_ActionSelectClickHouse::on_sbRowbuffer_valueChanged(int value)
{
    if (storeChanged(loading, &action->bufferSize, value))
        MainUI::documentWasModified();
}

void Interface_ActionSelectClickHouse::on_sbNRetry_valueChanged(int value)
{
    if (storeChanged(loading, &action->retry, value))
        propertiesChanged();
}

void Interface_ActionSelectClickHouse::on_cmbAuthenticate_currentIndexChanged(int index)
{
    // The index is the stored mode: 0 sends ClickHouse headers, anything else HTTP Basic.
    // ClickHouseReader::save() writes every nonzero mode as 1, so a third entry would not survive
    // saving.
    if (storeChanged(loading, &action->authenMode, index))
        MainUI::documentWasModified();
}

void Interface_ActionSelectClickHouse::on_cbDebug_clicked(bool checked)
{
    // clicked() comes from the user and not from setChecked(), so the check box slots store
    // without a loading test.
    action->debug = checked;
    MainUI::documentWasModified();
}

void Interface_ActionSelectClickHouse::on_cbTrim_clicked(bool checked)
{
    action->trim = checked;
    propertiesChanged();
}

void Interface_ActionSelectClickHouse::on_cbRO_clicked(bool checked)
{
    action->readOnly = checked;
    propertiesChanged();
}

void Interface_ActionSelectClickHouse::on_cbNoWarning_clicked(bool checked)
{
    action->noWarning = checked;
    MainUI::documentWasModified();
}

// Made here rather than with the action, so that the action needs no widgets.
UpdateClassWidget* ClickHouseReader::createEditor(QWidget* parent)
{
    // The editor holds a plain pointer to this reader, which therefore has to outlive it.
    return new Interface_ActionSelectClickHouse(parent, this);
}

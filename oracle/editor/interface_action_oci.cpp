// The "OracleOCI" reader's editor: fills the form from the action and stores
// every change straight back into it.
#include "interface_action_oci.h"

#include "widgets/editor_fields.h"

#include "ui_interface_actionoci.h"

#include "oracle/reader/oracle_reader.h"

#include "host/main_ui.h"
#include "widgets/components_installer.h"
#include "widgets/components_plan.h"
#include "widgets/sql_highlighter.h"
#include "oracle/oci_client_probe.h"

Interface_ActionOCI::Interface_ActionOCI(QWidget* parent, OracleReader* action)
    : UpdateClassWidget(parent), ui(new Ui::Interface_ActionOCI), action(action)
{
    // Set before the widgets exist: setupUi() connects the on_... slots by name, and the setters
    // below emit change signals. Without the flag, filling the form would count as editing the
    // action.
    loading = true;
    ui->setupUi(this);
    ui->labelDownload->setText(oracleInvitationText(ociClientUsable));
    ui->leConnString->setText(action->connection.connString);
    ui->leUser->setText(action->connection.user);
    ui->lePassword->setText(action->connection.password);
    applyPasswordEcho(ui->lePassword);
    highlighter = new SqlHighlighter(ui->pteSQLCode->document());
    ui->pteSQLCode->setPlainText(action->SQL);
    showStored(ui->sbRowbuffer, action->connection.rowBuffer);
    ui->cbTrim->setChecked(action->trim);
    ui->cmbMode->setCurrentIndex(action->mode);
    applyModeRule();
    ui->pbSQL->setText(action->SQLCol);
    ui->cmbExtractDates->setCurrentIndex(action->dateFormat);
    ui->cbNewMode->setChecked(action->newMode);
    keepRoomWhenHidden({ui->cbNumIsFloat, ui->pteSQLCode, ui->pbSQL});
    ui->cbNumIsFloat->setVisible(action->newMode);
    ui->cbNumIsFloat->setChecked(action->numIsFloat);
    ui->cbDebug->setChecked(action->debug);
    loading = false;
}

Interface_ActionOCI::~Interface_ActionOCI()
{
    // Deleting ui frees only the struct of widget pointers. The widgets are children of this
    // editor and go later, in the QWidget destructor, so the highlighter is deleted while its
    // document still exists.
    disconnectChildren(this);
    delete highlighter;
    delete ui;
}

void Interface_ActionOCI::applyModeRule()
{
    // Modes 0 and 1 show the SQL text box, modes from 2 on the column button. The rule reads the
    // action and not the combo box, so the mode must be stored before this is called.
    const bool dynamic = action->mode >= 2;
    ui->pteSQLCode->setVisible(!dynamic);
    ui->pbSQL->setVisible(dynamic);
}

void Interface_ActionOCI::commitDisplayedProperties()
{
    // Runs the text slots by hand with what the widgets hold now; each reports a change only if
    // storeChanged() returns true.
    on_leConnString_textChanged(ui->leConnString->text());
    on_leUser_textChanged(ui->leUser->text());
    on_lePassword_textChanged(ui->lePassword->text());
    on_pteSQLCode_textChanged();
}

void Interface_ActionOCI::on_leConnString_textChanged(const QString& text)
{
    if (storeChanged(loading, &action->connection.connString, text))
        propertiesChanged();
}

void Interface_ActionOCI::on_leUser_textChanged(const QString& text)
{
    if (storeChanged(loading, &action->connection.user, text))
        propertiesChanged();
}

void Interface_ActionOCI::on_lePassword_textChanged(const QString& text)
{
    // Tested here as well because the echo update comes before storeChanged(); the constructor
    // makes that update itself once the password is filled in.
    if (loading)
        return;
    applyPasswordEcho(ui->lePassword);
    if (storeChanged(loading, &action->connection.password, text))
        propertiesChanged();
}

void Interface_ActionOCI::on_pteSQLCode_textChanged()
{
    // The signal carries no text, and it can also fire when only formatting was applied, so the
    // text is fetched and passed to storeChanged() each time.
    if (storeChanged(loading, &action->SQL, ui->pteSQLCode->toPlainText()))
        propertiesChanged();
}

void Interface_ActionOCI::on_sbRowbuffer_valueChanged(int value)
{
    // What the form sets while loading is the stored value (a box's range
    // is widened to show it).
    if (loading)
        return;
    action->connection.rowBuffer = value;
    propertiesChanged();
}

void Interface_ActionOCI::on_labelDownload_linkActivated(const QString&)
{
    installOracleComponents(this, ociClientUsable);
}

void Interface_ActionOCI::on_cbTrim_clicked(bool checked)
{
    // setChecked() does not emit clicked(), so the check box slots need no loading test.
    action->trim = checked;
    propertiesChanged();
}

void Interface_ActionOCI::on_cbNewMode_clicked(bool checked)
{
    action->newMode = checked;
    // Hiding the box leaves numIsFloat as stored, so the same choice shows again when the mode is
    // switched back on.
    ui->cbNumIsFloat->setVisible(checked);
}

void Interface_ActionOCI::on_cbNumIsFloat_clicked(bool checked)
{
    action->numIsFloat = checked;
}

void Interface_ActionOCI::on_cbDebug_clicked(bool checked)
{
    action->debug = checked;
}

void Interface_ActionOCI::on_cmbExtractDates_currentIndexChanged(int index)
{
    // A combo box reports -1 when it has no current entry; that is never stored.
    if (loading || index < 0 || index == action->dateFormat)
        return;
    action->dateFormat = index;
    propertiesChanged();
}

void Interface_ActionOCI::on_cmbMode_currentIndexChanged(int index)
{
    if (loading || index < 0 || index == action->mode)
        return;
    action->mode = index;
    applyModeRule();
}

void Interface_ActionOCI::on_pbSQL_clicked()
{
    chooseColumn(this, action, &action->SQLCol, ui->pbSQL);
}

// Made here rather than with the action, so that the action needs no widgets.
UpdateClassWidget* OracleReader::createEditor(QWidget* parent)
{
    // The editor keeps a plain pointer to this action and writes through it, so the action must
    // outlive any use of the editor.
    return new Interface_ActionOCI(parent, this);
}

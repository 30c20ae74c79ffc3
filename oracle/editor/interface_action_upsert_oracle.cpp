// The "upsertOCI" writer's editor: fills the form from the action and stores
// every change straight back into it.
#include "interface_action_upsert_oracle.h"

#include "widgets/editor_fields.h"

#include "ui_interface_actionupsertoracle.h"

#include "oracle/writer/oracle_writer.h"

#include "host/editor_support.h"
#include "host/main_ui.h"
#include "widgets/components_installer.h"
#include "widgets/components_plan.h"
#include "widgets/k_plain_text_edit.h"
#include "widgets/sql_highlighter.h"
#include "oracle/oci_client_probe.h"

#include <QButtonGroup>

namespace {

// These style sheets only colour a button. Wherever showOperation enables or disables one, it sets
// the matching colour in the same step, so the two have to be changed together.
const char* const greyButton = "QPushButton { background-color: #DDDDDD; }";
const char* const whiteButton = "QPushButton { background-color: #FFFFFF; }";

// What the operation shows, by operation.
struct OperationTexts {
    const char* bulk;
    const char* autoCommit;
    const char* transaction;
};

// showOperation indexes this table with the operation number itself, so the rows must stay in the
// order of the OracleWriter operations, with delete last.
const OperationTexts operationTexts[] = {
    {"BULK operations: Insert", "Use auto-commit (i.e. one \"insert\" = one commit)",
     "Group N \"Insert's\" inside one transaction. N=?"},
    {"BULK operations: Update", "Use auto-commit (i.e. one \"update\" = one commit)",
     "Group N \"Update's\" inside one transaction. N=?"},
    {"BULK operations: Delete", "Use auto-commit (i.e. one \"delete\" = one commit)",
     "Group N \"Delete's\" inside one transaction. N=?"},
};

} // namespace

// Copies the action into the widgets while loading is true. The setters below emit change signals,
// and the slots behind them would otherwise store half-loaded values or mark an untouched document
// as modified.
Interface_ActionUpsertOracle::Interface_ActionUpsertOracle(QWidget* parent, OracleWriter* action)
    : UpdateClassWidget(parent), ui(new Ui::Interface_ActionUpsertOracle), action(action)
{
    // The group has this widget as its parent, so Qt deletes it and the destructor leaves it out.
    operations = new QButtonGroup(this);
    operations->setExclusive(true);
    // Has to be true before setupUi, which connects the on_ slots by name; from then on a setter
    // can reach them.
    loading = true;
    ui->setupUi(this);
    ui->groupBoxCommit->hide();
    operations->addButton(ui->rbInsert);
    operations->addButton(ui->rbUpdate);
    operations->addButton(ui->rbDelete);

    // While loading, this writes the same operation number back and leaves the stored key list
    // alone, even for an insert.
    showOperation(action->operation);

    ui->leConnString->setText(action->connection.connString);
    ui->leUser->setText(action->connection.user);
    ui->lePassword->setText(action->connection.password);
    // Called directly because on_lePassword_textChanged returns early during loading and so does
    // not set the echo mode for the stored password.
    applyPasswordEcho(ui->lePassword);
    ui->leTable->setText(action->table);
    showStored(ui->spBufferRowSize, action->connection.rowBuffer);
    ui->pbPrimaryKeys->setText(stringFromStringList(action->keyCols, 50));
    if (action->writeAllColumns)
        ui->rbInsertAll->setChecked(true);
    else
        ui->rbInsertUD->setChecked(true);
    ui->pbColumnsToUpdate->setText(stringFromStringList(action->updateCols, 50));
    ui->cbAllowStrangeChars->setChecked(action->allowStrangeChars);
    ui->leStatusColName->setText(action->statusName);
    // The probe is handed over as a function, not called here. The download link gives the same
    // one to the installer, so the text and the installation judge a client by one test.
    ui->labelDownload->setText(oracleInvitationText(ociClientUsable));
    if (action->writeAllRows)
        ui->rbWriteAllRows->setChecked(true);
    else
        ui->rbWriteSelectedRows->setChecked(true);
    ui->pbTestVar->setText(action->testCol);
    ui->leEqualValue->setText(action->testValue);
    // The error mode is used as the list index without translation, so the entries of the combo
    // box must keep the order of the mode numbers.
    ui->cmbError->setCurrentIndex(action->errorMode);
    ui->leDateFormat->setText(action->dateFormat);
    ui->leTimeStampFormat->setText(action->dateTimeFormat);
    ui->leTimeFormat->setText(action->timeFormat);
    ui->pbTimeColumns->setText(stringFromStringList(action->timeCols, 50));
    showStored(ui->sbMinimumBind, action->minimumBind);
    // Entry 0 is generated SQL and entry 1 is hand-written SQL; on_cmbSQLMode_currentIndexChanged
    // relies on the same order.
    ui->cmbSQLMode->setCurrentIndex(action->autoSQL ? 0 : 1);

    highlighter = new SqlHighlighter(ui->pteSQL->document());
    ui->pteSQL->setPlainText(action->SQL);
    keepRoomWhenHidden({ui->pteSQL});
    ui->pteSQL->setVisible(!action->autoSQL);
    // As choosing the SQL mode and the operation leaves it.
    ui->rbInsertAll->setEnabled(action->autoSQL && action->operation != OracleWriter::Delete);
    // Connected by hand because the slot's name does not contain the widget's name, so setupUi
    // cannot match them. It comes after setPlainText, so filling the text cannot reach the slot.
    connect(ui->pteSQL, &KPlainTextEdit::editingFinished, this, &Interface_ActionUpsertOracle::on_SQLEditingFinished);
    // From here on the slots store what the user changes.
    loading = false;
}

Interface_ActionUpsertOracle::~Interface_ActionUpsertOracle()
{
    // Deleting ui frees only the struct of pointers. The widgets are children of this object and
    // live until the base destructor, so their signals must be cut before ui goes, as the slots
    // read through it.
    disconnectChildren(this);
    delete highlighter;
    delete ui;
}

// Runs both for loading and for a click on an operation; the loading flag tells the two apart
// where the key list is concerned.
void Interface_ActionUpsertOracle::showOperation(int m)
{
    action->operation = m;
    // Protects the index into the three-row table. A number outside 0 to 2 stays stored in the
    // action, and the widgets keep their present state.
    if (m < 0 || m > 2)
        return;
    const OperationTexts& texts = operationTexts[m];
    switch (m) {
    case OracleWriter::Insert:
        ui->rbInsert->setChecked(true);
        ui->pbPrimaryKeys->setEnabled(false);
        // An insert has no keys: a list left from another operation goes
        // when the user chooses insert (a document keeps what it holds).
        if (!loading && !action->keyCols.isEmpty()) {
            propertiesChanged();
            action->keyCols.clear();
            ui->pbPrimaryKeys->setText(stringFromStringList(action->keyCols, 50));
        }
        ui->pbPrimaryKeys->setStyleSheet(QLatin1String(greyButton));
        break;
    case OracleWriter::Update:
        ui->rbUpdate->setChecked(true);
        ui->pbPrimaryKeys->setEnabled(true);
        ui->pbPrimaryKeys->setStyleSheet(QLatin1String(whiteButton));
        break;
    // After the range check and the two cases above, delete is what remains.
    default:
        ui->rbDelete->setChecked(true);
        ui->pbPrimaryKeys->setEnabled(true);
        ui->pbPrimaryKeys->setStyleSheet(QLatin1String(whiteButton));
        break;
    }
    // A delete needs keys but no column values, so its column choices are switched off. Writing
    // all columns also needs generated SQL: an update with hand-written SQL leaves rbInsertAll
    // disabled but rbInsertUD enabled.
    const bool columns = m != OracleWriter::Delete;
    ui->rbInsertAll->setEnabled(columns && action->autoSQL);
    ui->rbInsertUD->setEnabled(columns);
    ui->pbColumnsToUpdate->setEnabled(columns);
    ui->pbColumnsToUpdate->setStyleSheet(QLatin1String(columns ? whiteButton : greyButton));
    ui->labelBulk->setText(QString::fromUtf8(texts.bulk));
    ui->rbAutoCommit->setText(QString::fromUtf8(texts.autoCommit));
    ui->rbTransaction->setText(QString::fromUtf8(texts.transaction));
}

// Passes the displayed texts through the same slots that typing uses, so a value that is already
// stored is not reported as a change. The SQL matters most here, because it is otherwise stored
// only when its editing finishes.
void Interface_ActionUpsertOracle::commitDisplayedProperties()
{
    on_leConnString_textChanged(ui->leConnString->text());
    on_leUser_textChanged(ui->leUser->text());
    on_lePassword_textChanged(ui->lePassword->text());
    on_leDateFormat_textChanged(ui->leDateFormat->text());
    on_leTimeFormat_textChanged(ui->leTimeFormat->text());
    on_leTimeStampFormat_textChanged(ui->leTimeStampFormat->text());
    on_SQLEditingFinished();
}

void Interface_ActionUpsertOracle::on_leConnString_textChanged(const QString& text)
{
    // The helper gets the address of the action's field and returns true when it stored a new
    // text; only then is the change reported.
    if (storeChanged(loading, &action->connection.connString, text))
        propertiesChanged();
}

void Interface_ActionUpsertOracle::on_leUser_textChanged(const QString& text)
{
    if (storeChanged(loading, &action->connection.user, text))
        propertiesChanged();
}

void Interface_ActionUpsertOracle::on_lePassword_textChanged(const QString& text)
{
    if (loading)
        return;
    // Follows the text as it is typed: "abc" is masked, and putting ">" in front of it shows it in
    // clear.
    applyPasswordEcho(ui->lePassword);
    if (storeChanged(loading, &action->connection.password, text))
        propertiesChanged();
}

void Interface_ActionUpsertOracle::on_leTable_textChanged(const QString& text)
{
    if (storeChanged(loading, &action->table, text))
        MainUI::documentWasModified();
}

void Interface_ActionUpsertOracle::on_leEqualValue_textChanged(const QString& text)
{
    if (storeChanged(loading, &action->testValue, text))
        MainUI::documentWasModified();
}

void Interface_ActionUpsertOracle::on_leDateFormat_textChanged(const QString& text)
{
    if (storeChanged(loading, &action->dateFormat, text))
        MainUI::documentWasModified();
}

void Interface_ActionUpsertOracle::on_leTimeFormat_textChanged(const QString& text)
{
    if (storeChanged(loading, &action->timeFormat, text))
        MainUI::documentWasModified();
}

void Interface_ActionUpsertOracle::on_leTimeStampFormat_textChanged(const QString& text)
{
    if (storeChanged(loading, &action->dateTimeFormat, text))
        MainUI::documentWasModified();
}

void Interface_ActionUpsertOracle::on_leStatusColName_textChanged(const QString& text)
{
    if (storeChanged(loading, &action->statusName, text))
        propertiesChanged();
}

void Interface_ActionUpsertOracle::on_rbInsert_clicked()
{
    // A click comes after loading, so choosing insert here also empties a key list left by another
    // operation.
    showOperation(OracleWriter::Insert);
}

void Interface_ActionUpsertOracle::on_rbUpdate_clicked()
{
    showOperation(OracleWriter::Update);
}

void Interface_ActionUpsertOracle::on_rbDelete_clicked()
{
    showOperation(OracleWriter::Delete);
}

void Interface_ActionUpsertOracle::on_pbPrimaryKeys_clicked()
{
    // The key, update and time columns share this helper; each call pairs a list of the action
    // with the button that displays it.
    chooseColumns(this, action, &action->keyCols, ui->pbPrimaryKeys);
}

void Interface_ActionUpsertOracle::on_pbColumnsToUpdate_clicked()
{
    chooseColumns(this, action, &action->updateCols, ui->pbColumnsToUpdate);
}

void Interface_ActionUpsertOracle::on_pbTimeColumns_clicked()
{
    chooseColumns(this, action, &action->timeCols, ui->pbTimeColumns);
}

void Interface_ActionUpsertOracle::on_rbInsertAll_clicked()
{
    // No loading test is needed in the clicked slots: setChecked in the constructor does not emit
    // clicked, only a user's action does.
    action->writeAllColumns = true;
    MainUI::documentWasModified();
}

void Interface_ActionUpsertOracle::on_rbInsertUD_clicked()
{
    action->writeAllColumns = false;
    MainUI::documentWasModified();
}

void Interface_ActionUpsertOracle::on_rbWriteAllRows_clicked()
{
    action->writeAllRows = true;
    MainUI::documentWasModified();
}

void Interface_ActionUpsertOracle::on_rbWriteSelectedRows_clicked()
{
    action->writeAllRows = false;
    MainUI::documentWasModified();
}

void Interface_ActionUpsertOracle::on_pbTestVar_clicked()
{
    // A false result means there is nothing to report, so the document is not marked as modified.
    if (!chooseColumn(this, action, &action->testCol, ui->pbTestVar))
        return;
    MainUI::documentWasModified();
}

void Interface_ActionUpsertOracle::on_cmbError_currentIndexChanged(int index)
{
    // Unlike clicked, this signal also fires when code sets the index, hence the loading test.
    if (loading || index == action->errorMode)
        return;
    action->errorMode = index;
    MainUI::documentWasModified();
}

void Interface_ActionUpsertOracle::on_sbMinimumBind_valueChanged(int value)
{
    if (loading || value == action->minimumBind)
        return;
    action->minimumBind = value;
    MainUI::documentWasModified();
}

void Interface_ActionUpsertOracle::on_spBufferRowSize_valueChanged(int value)
{
    // The constructor's own setting of the box must not count as an edit, nor must a value equal
    // to the stored one.
    if (loading || value == action->connection.rowBuffer)
        return;
    action->connection.rowBuffer = value;
    // A commit group may not be smaller than one block. With a commit size of 1000, raising the
    // block to 2000 lifts the commit size to 2000, and its arrows then go to 4000 and 6000. A
    // commit size of 5000 would stay as it is.
    if (ui->spCommitSize->value() < value)
        ui->spCommitSize->setValue(value);
    ui->spCommitSize->setMinimum(value);
    ui->spCommitSize->setSingleStep(value);
    MainUI::documentWasModified();
}

void Interface_ActionUpsertOracle::on_cbAllowStrangeChars_clicked(bool checked)
{
    action->allowStrangeChars = checked;
    MainUI::documentWasModified();
}

void Interface_ActionUpsertOracle::on_labelDownload_linkActivated(const QString&)
{
    installOracleComponents(this, ociClientUsable);
}

void Interface_ActionUpsertOracle::on_cmbSQLMode_currentIndexChanged(int index)
{
    // Leaves when nothing is selected or the mode is already the stored one. With autoSQL true,
    // index 0 compares false with false and returns; index 1 compares true with false and goes on.
    if (loading || index < 0 || (index != 0) == !action->autoSQL)
        return;
    const bool manual = index != 0;
    action->autoSQL = !manual;
    ui->pteSQL->setVisible(manual);
    if (manual) {
        // Hand-written SQL names its own columns.
        action->writeAllColumns = false;
        // setChecked does not emit clicked, so on_rbInsertUD_clicked does not run; that is why
        // writeAllColumns is set directly as well.
        ui->rbInsertUD->setChecked(true);
    }
    // Returning to generated SQL only makes the all-columns choice available again. It does not
    // select it, so writeAllColumns stays false until the user clicks.
    ui->rbInsertAll->setEnabled(!manual && action->operation != OracleWriter::Delete);
    propertiesChanged();
}

void Interface_ActionUpsertOracle::on_SQLEditingFinished()
{
    // Compares the whole text first, because editing can finish without a change and
    // commitDisplayedProperties calls this too.
    const QString text = ui->pteSQL->toPlainText();
    if (action->SQL == text)
        return;
    action->SQL = text;
    propertiesChanged();
}

// Made here rather than with the action, so that the action needs no widgets.
UpdateClassWidget* OracleWriter::createEditor(QWidget* parent)
{
    // The editor keeps a plain pointer to this action and writes through it, so the action must
    // outlive the editor.
    return new Interface_ActionUpsertOracle(parent, this);
}

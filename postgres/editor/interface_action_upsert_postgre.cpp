// The "upsertPostgre" writer's editor: fills the form from the action and
// stores every change straight back into it.
#include "interface_action_upsert_postgre.h"

#include "widgets/editor_fields.h"

#include "ui_interface_actionupsertpostgre.h"

#include "postgres/writer/pg_operation.h"
#include "postgres/writer/postgres_writer.h"

#include "host/editor_support.h"
#include "host/main_ui.h"
#include "widgets/components_installer.h"
#include "widgets/components_plan.h"
#include "postgres/libpq_client_probe.h"


#include <QSignalBlocker>

using pgwriter::isTextOperation;

namespace {

// Texts of the block size and transaction options by operation family.
struct FamilyTexts {
    const char* bulk;
    const char* autoCommit;
    const char* transaction;
};

// By pgwriter::Family, in its order.
const FamilyTexts familyTexts[] = {
    {"BULK operations: Insert", "Use auto-commit (i.e. one \"insert\" = one commit)",
     "Group N \"Insert's\" inside one transaction. N=?"},
    {"BULK operations: Update", "Use auto-commit (i.e. one \"update\" = one commit)",
     "Group N \"Update's\" inside one transaction. N=?"},
    {"BULK operations: Upsert", "Use auto-commit (i.e. one \"upsert\" = one commit)",
     "Group N \"Upsert's\" inside one transaction. N=?"},
    {"BULK operations: Delete", "Use auto-commit (i.e. one \"delete\" = one commit)",
     "Group N \"Delete's\" inside one transaction. N=?"},
};

} // namespace

Interface_actionUpsertPostgre::Interface_actionUpsertPostgre(QWidget* parent, PostgresWriter* action)
    : UpdateClassWidget(parent), ui(new Ui::Interface_actionUpsertPostgre), action(action)
{
    // Held true until the form is filled, so that the slots connected by setupUi do not take the
    // filling for edits. applyOperationRule also looks at it.
    loading = true;
    ui->setupUi(this);
    keepRoomWhenHidden({ui->lblPK, ui->pbPrimaryKeys, ui->gbInsert});
    ui->cmbMode->setCurrentIndex(action->operation);
    // Called directly because the combo box slot returns early while loading. With loading true it
    // keeps a stored commitInterval even for a text operation.
    applyOperationRule(action->operation);
    ui->leHost->setText(action->host);
    ui->lePort->setText(action->port);
    ui->leDBName->setText(action->db);
    ui->leLogin->setText(action->login);
    ui->lePassword->setText(action->password);
    applyPasswordEcho(ui->lePassword);
    ui->leTable->setText(action->table);
    showStored(ui->spBufferRowSize, action->rowSetBufferSize);
    ui->pbPrimaryKeys->setText(stringFromStringList(action->keyCols, 50));
    if (action->writeAllColumns)
        ui->rbInsertAll->setChecked(true);
    else
        ui->rbInsertUD->setChecked(true);
    ui->pbColumnsToUpdate->setText(stringFromStringList(action->updateCols, 50));
    ui->cbAllowStrangeChars->setChecked(action->allowStrangeChars);
    ui->labelDownload->setText(postgresInvitationText(libpqClientUsable));
    if (action->writeAllRows)
        ui->rbWriteAllRows->setChecked(true);
    else
        ui->rbWriteSelectedRows->setChecked(true);
    ui->pbTestVar->setText(action->testCol);
    ui->leEqualValue->setText(action->testValue);
    // The group size offered when a document with auto-commit is switched to grouping for the
    // first time.
    rememberedCommitSize = 1000;
    // The bounds first; a stored group size below one block (which commits
    // every block) shows as stored too.
    ui->spCommitSize->setMinimum(action->rowSetBufferSize);
    // The arrows move by whole blocks: with a minimum and step of 500 they give 500, 1000, 1500.
    ui->spCommitSize->setSingleStep(action->rowSetBufferSize);
    // A commitInterval of 0 stands for auto-commit; another value is the number of rows in one
    // transaction.
    if (action->commitInterval != 0) {
        ui->rbTransaction->setChecked(true);
        // A text operation that was stored with grouping shows its size but does not let it be
        // edited.
        ui->spCommitSize->setEnabled(!isTextOperation(action->operation));
        showStored(ui->spCommitSize, action->commitInterval);
        rememberedCommitSize = action->commitInterval;
    } else {
        ui->rbAutoCommit->setChecked(true);
        ui->spCommitSize->setEnabled(false);
    }
    ui->cmbError->setCurrentIndex(action->errorMode);
    applyStatusRule();
    loading = false;
}

Interface_actionUpsertPostgre::~Interface_actionUpsertPostgre()
{
    // The widgets outlive the ui struct, which the slots read, so they are disconnected before it
    // goes.
    disconnectChildren(this);
    delete ui;
}

void Interface_actionUpsertPostgre::applyOperationRule(int m)
{
    action->operation = m;
    if (isTextOperation(m)) {
        // Choosing a text form ends grouping; a document that still groups
        // one shows its group size as stored, without a way to change it.
        if (!loading) {
            ui->rbAutoCommit->setChecked(true);
            action->commitInterval = 0;
        }
        ui->rbTransaction->setEnabled(false);
        // The group size is of no use without grouping; left live, a change
        // of it would switch grouping on behind the auto-commit choice.
        ui->spCommitSize->setEnabled(false);
    } else {
        ui->rbTransaction->setEnabled(true);
    }
    if (pgwriter::isPgOperation(m)) {
        const pgwriter::PgOperation operation = pgwriter::pgOperation(m);
        const bool keys = pgwriter::needsKeys(operation);
        const bool columns = pgwriter::writesDataColumns(operation);
        ui->lblPK->setVisible(keys);
        ui->pbPrimaryKeys->setVisible(keys);
        ui->gbInsert->setVisible(columns);
        const FamilyTexts& texts = familyTexts[int(pgwriter::familyOf(operation))];
        ui->labelBulk->setText(QString::fromUtf8(texts.bulk));
        ui->rbAutoCommit->setText(QString::fromUtf8(texts.autoCommit));
        ui->rbTransaction->setText(QString::fromUtf8(texts.transaction));
    }
    applyStatusRule();
}

void Interface_actionUpsertPostgre::applyStatusRule()
{
    // Reads the interval from the action, so callers have to store it before they call this.
    const bool withStatus = action->commitInterval == 0;
    ui->labelStatus->setEnabled(withStatus);
    ui->leStatusColName->setEnabled(withStatus);
    const bool wasLoading = loading;
    // Without this the placeholder text would reach on_leStatusColName_textChanged and overwrite
    // the stored name. The former value is put back rather than false, because the constructor
    // also gets here while it is still loading.
    loading = true;
    ui->leStatusColName->setText(withStatus ? action->statusName : QStringLiteral("No status available"));
    loading = wasLoading;
}

// Takes over what the widgets show by running the slots by hand. The block size comes before the
// group size, since its slot can raise the group size; the status name comes last, since it
// depends on the interval.
void Interface_actionUpsertPostgre::commitDisplayedProperties()
{
    on_leHost_textChanged(ui->leHost->text());
    on_lePort_textChanged(ui->lePort->text());
    on_leDBName_textChanged(ui->leDBName->text());
    on_leLogin_textChanged(ui->leLogin->text());
    on_lePassword_textChanged(ui->lePassword->text());
    on_leTable_textChanged(ui->leTable->text());
    on_spBufferRowSize_valueChanged(ui->spBufferRowSize->value());
    // Written directly, because on_spCommitSize_valueChanged ignores a disabled spin box.
    if (ui->rbTransaction->isChecked())
        action->commitInterval = ui->spCommitSize->value();
    on_leEqualValue_textChanged(ui->leEqualValue->text());
    // With grouping the field holds the placeholder text, which must not be stored as the column
    // name.
    if (action->commitInterval == 0)
        on_leStatusColName_textChanged(ui->leStatusColName->text());
}

void Interface_actionUpsertPostgre::on_leHost_textChanged(const QString& text)
{
    if (storeChanged(loading, &action->host, text))
        MainUI::documentWasModified();
}

void Interface_actionUpsertPostgre::on_lePort_textChanged(const QString& text)
{
    if (storeChanged(loading, &action->port, text))
        MainUI::documentWasModified();
}

void Interface_actionUpsertPostgre::on_leDBName_textChanged(const QString& text)
{
    if (storeChanged(loading, &action->db, text))
        MainUI::documentWasModified();
}

void Interface_actionUpsertPostgre::on_leLogin_textChanged(const QString& text)
{
    if (storeChanged(loading, &action->login, text))
        MainUI::documentWasModified();
}

void Interface_actionUpsertPostgre::on_lePassword_textChanged(const QString& text)
{
    // The constructor applies the echo mode itself after filling in the password.
    if (loading)
        return;
    applyPasswordEcho(ui->lePassword);
    if (storeChanged(loading, &action->password, text))
        MainUI::documentWasModified();
}

void Interface_actionUpsertPostgre::on_leTable_textChanged(const QString& text)
{
    if (storeChanged(loading, &action->table, text))
        MainUI::documentWasModified();
}

void Interface_actionUpsertPostgre::on_cmbMode_currentIndexChanged(int index)
{
    if (loading || index == action->operation)
        return;
    // Stores the index too. The comparison above has to come first, since afterwards the two are
    // equal.
    applyOperationRule(index);
    MainUI::documentWasModified();
}

void Interface_actionUpsertPostgre::on_pbPrimaryKeys_clicked()
{
    chooseColumns(this, action, &action->keyCols, ui->pbPrimaryKeys);
}

void Interface_actionUpsertPostgre::on_rbInsertAll_clicked()
{
    // The two radio buttons share one bool. The constructor's setChecked does not emit clicked, so
    // only a user's choice gets here.
    action->writeAllColumns = true;
    MainUI::documentWasModified();
}

void Interface_actionUpsertPostgre::on_rbInsertUD_clicked()
{
    action->writeAllColumns = false;
    MainUI::documentWasModified();
}

void Interface_actionUpsertPostgre::on_pbColumnsToUpdate_clicked()
{
    chooseColumns(this, action, &action->updateCols, ui->pbColumnsToUpdate);
}

void Interface_actionUpsertPostgre::on_cmbError_currentIndexChanged(int index)
{
    // The index is stored as the error mode itself, so the order of the items is part of the
    // document's meaning.
    if (loading || index == action->errorMode)
        return;
    action->errorMode = index;
    MainUI::documentWasModified();
}

void Interface_actionUpsertPostgre::on_rbWriteAllRows_clicked()
{
    action->writeAllRows = true;
    MainUI::documentWasModified();
}

void Interface_actionUpsertPostgre::on_rbWriteSelectedRows_clicked()
{
    action->writeAllRows = false;
    MainUI::documentWasModified();
}

void Interface_actionUpsertPostgre::on_pbTestVar_clicked()
{
    if (!chooseColumn(this, action, &action->testCol, ui->pbTestVar))
        return;
    MainUI::documentWasModified();
}

void Interface_actionUpsertPostgre::on_leEqualValue_textChanged(const QString& text)
{
    if (storeChanged(loading, &action->testValue, text))
        MainUI::documentWasModified();
}

// Unlike the other text fields here, a new status name goes through propertiesChanged and not just
// the modified mark.
void Interface_actionUpsertPostgre::on_leStatusColName_textChanged(const QString& text)
{
    if (storeChanged(loading, &action->statusName, text))
        propertiesChanged();
}

void Interface_actionUpsertPostgre::on_spBufferRowSize_valueChanged(int value)
{
    if (loading || value == action->rowSetBufferSize)
        return;
    // Stored before the spin box is adjusted, so that block size and group size change together.
    action->rowSetBufferSize = value;
    {
        // The group size follows here, in one change with the block size.
        const QSignalBlocker blocker(ui->spCommitSize);
        // A group holds at least one block. Going from blocks of 500 to 2000 with a group of 1000
        // raises the group to 2000, while going back to 500 leaves it there. The test precedes
        // setMinimum, which would raise the value itself and leave rememberedCommitSize behind.
        if (ui->spCommitSize->value() < value) {
            ui->spCommitSize->setValue(value);
            rememberedCommitSize = value;
        }
        ui->spCommitSize->setMinimum(value);
        ui->spCommitSize->setSingleStep(value);
    }
    // With auto-commit the interval has to stay 0 although the spin box may have moved. A disabled
    // box also leaves the stored group size of a text operation untouched.
    if (ui->spCommitSize->isEnabled() && action->commitInterval != 0)
        action->commitInterval = ui->spCommitSize->value();
    applyStatusRule();
    MainUI::documentWasModified();
}

void Interface_actionUpsertPostgre::on_rbAutoCommit_clicked()
{
    // rememberedCommitSize is kept, so choosing grouping again brings back the last size.
    action->commitInterval = 0;
    ui->spCommitSize->setEnabled(false);
    applyStatusRule();
    MainUI::documentWasModified();
}

void Interface_actionUpsertPostgre::on_rbTransaction_clicked()
{
    ui->spCommitSize->setEnabled(true);
    {
        // Keeps on_spCommitSize_valueChanged from storing the value as well; it is stored once
        // below, after the box has applied its bounds.
        const QSignalBlocker blocker(ui->spCommitSize);
        ui->spCommitSize->setValue(rememberedCommitSize);
    }
    // The spin box keeps the size within its bounds (at least one block).
    rememberedCommitSize = ui->spCommitSize->value();
    // Takes the bounded value: a remembered 300 with a minimum of 500 is stored as 500.
    action->commitInterval = rememberedCommitSize;
    applyStatusRule();
    MainUI::documentWasModified();
}

void Interface_actionUpsertPostgre::on_spCommitSize_valueChanged(int value)
{
    // With auto-commit the interval is 0, so storing a value from the disabled box would turn
    // grouping on.
    if (loading || value == action->commitInterval || !ui->spCommitSize->isEnabled())
        return;
    action->commitInterval = value;
    rememberedCommitSize = value;
    MainUI::documentWasModified();
}

void Interface_actionUpsertPostgre::on_cbAllowStrangeChars_clicked(bool checked)
{
    action->allowStrangeChars = checked;
    MainUI::documentWasModified();
}

void Interface_actionUpsertPostgre::on_labelDownload_linkActivated(const QString&)
{
    installPostgresComponents(this, libpqClientUsable);
}

// Made here rather than with the action, so that the action needs no widgets.
UpdateClassWidget* PostgresWriter::createEditor(QWidget* parent)
{
    // The editor writes into this action through a bare pointer, so it must not outlive the
    // action.
    return new Interface_actionUpsertPostgre(parent, this);
}

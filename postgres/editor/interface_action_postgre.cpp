// The "Postgres" reader's editor: fills the form from the action and stores
// every change straight back into it.
#include "interface_action_postgre.h"

#include "widgets/editor_fields.h"

#include "ui_interface_actionpostgre.h"

#include "postgres/reader/postgres_reader.h"

#include "host/main_ui.h"
#include "widgets/components_installer.h"
#include "widgets/components_plan.h"
#include "widgets/k_plain_text_edit.h"
#include "widgets/sql_highlighter.h"
#include "postgres/libpq_client_probe.h"



Interface_ActionPostgre::Interface_ActionPostgre(QWidget* parent, PostgresReader* action)
    : UpdateClassWidget(parent), ui(new Ui::Interface_ActionPostgre), action(action)
{
    // setupUi connects the on_... slots by name, so filling the widgets below already fires them.
    // While loading is true they leave the action and the document's modified state alone.
    loading = true;
    ui->setupUi(this);
    keepRoomWhenHidden({ui->pbSQL, ui->pteQuery});
    highlighter = new SqlHighlighter(ui->pteQuery->document());
    ui->pteQuery->setPlainText(action->sql);
    ui->leHost->setText(action->host);
    ui->lePort->setText(action->port);
    ui->leDBName->setText(action->db);
    ui->leLogin->setText(action->login);
    ui->lePassword->setText(action->password);
    applyPasswordEcho(ui->lePassword);
    ui->cbBinary->setChecked(action->binary);
    // The combo box index is the operation number itself, so the order of its items has to match
    // the codes; applyModeRule relies on 2 being dynamic SQL.
    ui->cmbMode->setCurrentIndex(action->operation);
    ui->pbSQL->setText(action->sqlCol);
    ui->cbTrim->setChecked(action->trim);
    ui->cbNumIsFloat->setChecked(action->numIsFloat);
    ui->cbMoneyIsFloat->setChecked(action->moneyIsFloat);
    ui->cbNullRow->setChecked(action->returnNullRow);
    ui->labelDownload->setText(postgresInvitationText(libpqClientUsable));
    ui->cbUR->setChecked(action->stopUR);
    // Both rules come after the check boxes are filled, because they untick the ones that do not
    // apply, whatever was set above.
    applyModeRule();
    applyBinaryRule();
    // This handler's name does not follow the on_object_signal pattern, so it has to be connected
    // by hand.
    connect(ui->pteQuery, &KPlainTextEdit::editingFinished, this, &Interface_ActionPostgre::on_queryEditingFinished);
    loading = false;
}

Interface_ActionPostgre::~Interface_ActionPostgre()
{
    // Deleting ui frees only the struct of pointers; the child widgets live until the base class
    // destroys them. They are disconnected first because the slots read ui.
    disconnectChildren(this);
    delete highlighter;
    delete ui;
}

// Changes only what is shown. With operation 2 and returnNullRow true the box appears unticked,
// but the action keeps true, and the tick returns when another mode is chosen. setChecked does not
// emit clicked, so on_cbNullRow_clicked does not store the shown state.
void Interface_ActionPostgre::applyModeRule()
{
    const bool dynamic = action->operation == 2;
    ui->pbSQL->setVisible(dynamic);
    ui->pteQuery->setVisible(!dynamic);
    ui->cbNullRow->setEnabled(!dynamic);
    ui->cbNullRow->setChecked(!dynamic && action->returnNullRow);
}

// Works like applyModeRule: with binary off, a stored numIsFloat of true shows as unticked and
// disabled, and turning binary on again brings the tick back from the action.
void Interface_ActionPostgre::applyBinaryRule()
{
    const bool binary = action->binary;
    ui->cbUR->setEnabled(binary);
    ui->cbNumIsFloat->setEnabled(binary);
    ui->cbMoneyIsFloat->setEnabled(binary);
    ui->cbUR->setChecked(binary && action->stopUR);
    ui->cbNumIsFloat->setChecked(binary && action->numIsFloat);
    ui->cbMoneyIsFloat->setChecked(binary && action->moneyIsFloat);
}

// Runs the text slots by hand with what the widgets show. This matters most for the query, which
// is otherwise stored only when its editor reports the end of editing. The check boxes, the mode
// and the column are stored as they are chosen.
void Interface_ActionPostgre::commitDisplayedProperties()
{
    on_leHost_textChanged(ui->leHost->text());
    on_lePort_textChanged(ui->lePort->text());
    on_leDBName_textChanged(ui->leDBName->text());
    on_leLogin_textChanged(ui->leLogin->text());
    on_lePassword_textChanged(ui->lePassword->text());
    on_queryEditingFinished();
}

void Interface_ActionPostgre::on_leHost_textChanged(const QString& text)
{
    if (storeChanged(loading, &action->host, text))
        MainUI::documentWasModified();
}

void Interface_ActionPostgre::on_lePort_textChanged(const QString& text)
{
    if (storeChanged(loading, &action->port, text))
        MainUI::documentWasModified();
}

void Interface_ActionPostgre::on_leDBName_textChanged(const QString& text)
{
    if (storeChanged(loading, &action->db, text))
        MainUI::documentWasModified();
}

void Interface_ActionPostgre::on_leLogin_textChanged(const QString& text)
{
    if (storeChanged(loading, &action->login, text))
        MainUI::documentWasModified();
}

void Interface_ActionPostgre::on_lePassword_textChanged(const QString& text)
{
    // The constructor sets the echo mode itself once the stored password is in the field.
    if (loading)
        return;
    applyPasswordEcho(ui->lePassword);
    if (storeChanged(loading, &action->password, text))
        MainUI::documentWasModified();
}

void Interface_ActionPostgre::on_queryEditingFinished()
{
    const QString text = ui->pteQuery->toPlainText();
    // Editing can end without a change, for example when the focus just passes through; the
    // document is then not reported as changed.
    if (action->sql == text)
        return;
    action->sql = text;
    propertiesChanged();
}

void Interface_ActionPostgre::on_cmbMode_currentIndexChanged(int index)
{
    if (loading || index == action->operation)
        return;
    // Stored before the rule runs, because applyModeRule reads the operation from the action and
    // not from its caller.
    action->operation = index;
    applyModeRule();
    propertiesChanged();
}

void Interface_ActionPostgre::on_pbSQL_clicked()
{
    // A false result means that no column was taken, so nothing is reported.
    if (!chooseColumn(this, action, &action->sqlCol, ui->pbSQL))
        return;
    propertiesChanged();
}

void Interface_ActionPostgre::on_cbBinary_clicked(bool checked)
{
    // Stored first, as applyBinaryRule reads it back from the action.
    action->binary = checked;
    applyBinaryRule();
    propertiesChanged();
}

void Interface_ActionPostgre::on_cbUR_clicked(bool checked)
{
    action->stopUR = checked;
    propertiesChanged();
}

void Interface_ActionPostgre::on_cbTrim_clicked(bool checked)
{
    action->trim = checked;
    propertiesChanged();
}

void Interface_ActionPostgre::on_cbNumIsFloat_clicked(bool checked)
{
    action->numIsFloat = checked;
    propertiesChanged();
}

void Interface_ActionPostgre::on_cbMoneyIsFloat_clicked(bool checked)
{
    action->moneyIsFloat = checked;
    propertiesChanged();
}

void Interface_ActionPostgre::on_cbNullRow_clicked(bool checked)
{
    action->returnNullRow = checked;
    propertiesChanged();
}

void Interface_ActionPostgre::on_labelDownload_linkActivated(const QString&)
{
    installPostgresComponents(this, libpqClientUsable);
}

// Made here rather than with the action, so that the action needs no widgets.
UpdateClassWidget* PostgresReader::createEditor(QWidget* parent)
{
    // The editor keeps a bare pointer to this action, so the action has to outlive it.
    return new Interface_ActionPostgre(parent, this);
}

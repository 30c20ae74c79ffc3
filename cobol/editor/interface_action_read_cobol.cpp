// The "readCobol" editor: fills the form from the action and stores every
// change straight back into it.
#include "interface_action_read_cobol.h"

#include "cobol_editor_prompts.h"
#include "interface_gen_fdd.h"
#include "ui_interface_actionreadcobol.h"

#include "cobol/cobol_reader.h"
#include "widgets/editor_fields.h"

#include "host/global_parameters.h"

interface_actionReadCobol::interface_actionReadCobol(QWidget* parent, CobolReader* action)
    : UpdateClassWidget(parent), ui(new Ui::interface_actionReadCobol), action(action)
{
    loading = true;
    ui->setupUi(this);
    ui->leFilename->setText(action->fileName);
    ui->cbTrim->setChecked(action->trim);
    loading = false;
}

interface_actionReadCobol::~interface_actionReadCobol()
{
    disconnectChildren(this);
    delete ui;
}

void interface_actionReadCobol::refreshDisplayOfProperties()
{
    loading = true;
    ui->leFilename->setText(action->fileName);
    loading = false;
}

void interface_actionReadCobol::commitDisplayedProperties()
{
    if (ui->leFilename->text() != action->fileName)
        on_leFilename_textChanged(ui->leFilename->text());
}

void interface_actionReadCobol::on_pbBrowse_clicked()
{
    QString start = action->expandFile(action->fileName);
    if (start.isEmpty() && action->globalParameters)
        start = action->globalParameters->dataDirWrite();
    const QString file = chooseCobolFile(this, tr("Choose FDD file..."), start,
                                         tr("FDD Files (*.fdd);; All files (*.*)"), false);
    if (file.isEmpty())
        return;
    if (action->globalParameters) {
        action->globalParameters->setDataDirRead(start);
        ui->leFilename->setText(action->globalParameters->contractFile(file));
    } else {
        ui->leFilename->setText(file);
    }
}

void interface_actionReadCobol::on_leFilename_textChanged(const QString& text)
{
    if (loading)
        return;
    if (text != action->fileName && action->globalParameters)
        action->globalParameters->setDataDirRead(text);
    action->fileName = text;
    propertiesChanged();
}

void interface_actionReadCobol::on_cbTrim_clicked(bool checked)
{
    action->trim = checked;
    propertiesChanged();
}

void interface_actionReadCobol::on_pbGenFDD_clicked()
{
    QString start;
    if (action->globalParameters)
        start = action->globalParameters->dataDirWrite();
    Interface_GenFDD dialog(this, start);
    if (dialog.exec() != QDialog::Accepted || dialog.createdFdd().isEmpty())
        return;
    const QString name = action->globalParameters ? action->globalParameters->contractFile(dialog.createdFdd())
                                                  : dialog.createdFdd();
    ui->leFilename->setText(name);
}

// Made here rather than with the action, so that the action needs no widgets.
UpdateClassWidget* CobolReader::createEditor(QWidget* parent) { return new interface_actionReadCobol(parent, this); }

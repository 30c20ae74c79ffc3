// The FDD dialog: collects input, output and options, and on "Go" writes the
// FDD file once the component has read its record description.
#include "interface_gen_fdd.h"

#include "cobol_editor_prompts.h"
#include "fdd_generation.h"
#include "ui_interface_genfdd.h"

#include "widgets/editor_fields.h"

#include <QFileInfo>

namespace {

const char* const dialogTitle = "Create new FDD file";

} // namespace

Interface_GenFDD::Interface_GenFDD(QWidget* parent, const QString& startFolder)
    : QDialog(parent), ui(new Ui::Interface_GenFDD), startFolder(startFolder)
{
    ui->setupUi(this);
    // What the component cannot lay out or has no use for stays off: it
    // refuses aligned (SYNCHRONIZED) items, reads the signs its copybook
    // declares, reads fixed and free source only, and needs no stub program.
    ui->rbAlignWord->setEnabled(false);
    ui->rbAlignFujitsu->setEnabled(false);
    ui->rbSignForce->setEnabled(false);
    ui->rbFormatFreeFsc->setEnabled(false);
    ui->rbFormatVariable->setEnabled(false);
    ui->cbKeepStub->setEnabled(false);
}

Interface_GenFDD::~Interface_GenFDD()
{
    disconnectChildren(this);
    delete ui;
}

QString Interface_GenFDD::folderFor(const QString& field) const
{
    if (!field.isEmpty())
        return QFileInfo(field).absolutePath();
    const QString other = ui->lineEdit->text().isEmpty() ? ui->lineEdit_2->text() : ui->lineEdit->text();
    return other.isEmpty() ? startFolder : QFileInfo(other).absolutePath();
}

void Interface_GenFDD::on_pushButton_clicked()
{
    const QString file = chooseCobolFile(this, tr("Choose COBOL input file..."), folderFor(ui->lineEdit->text()),
                                         tr("COBOL Files (*.cpy *.cob *.cbl *.CPY *.COB *.CBL);; All files (*.*)"),
                                         false);
    if (!file.isEmpty())
        ui->lineEdit->setText(file);
}

void Interface_GenFDD::on_pushButton_2_clicked()
{
    QString file = chooseCobolFile(this, tr("Choose FDD output file..."), folderFor(ui->lineEdit_2->text()),
                                   tr("FDD Files (*.fdd);; All files (*.*)"), true);
    if (file.isEmpty())
        return;
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".fdd");
    ui->lineEdit_2->setText(file);
}

void Interface_GenFDD::on_rbEbcdic_toggled(bool checked)
{
    // In an EBCDIC file the sign is EBCDIC anyway.
    ui->cbSignEbcdic->setEnabled(!checked);
}

void Interface_GenFDD::on_pbGo_clicked()
{
    FddRequest request;
    request.input = ui->lineEdit->text().trimmed();
    request.output = ui->lineEdit_2->text().trimmed();
    request.inputIsCopybook = ui->cbInputIsCopybook->isChecked();
    request.settings.ebcdic = ui->rbEbcdic->isChecked();
    request.settings.freeForm = ui->rbFormatFree->isChecked();
    // Both dialects offered store binary items in 2, 4 or 8 bytes.
    request.settings.binary248 = ui->rbFujitsu->isChecked() || ui->rbRyanMcFarlan->isChecked();
    request.settings.ebcdicOverpunch = ui->cbSignEbcdic->isChecked() && !request.settings.ebcdic;
    const QString title = tr(dialogTitle);
    const QString refused = refusedOutput(request);
    if (!refused.isEmpty()) {
        cobolPrompt(this, PromptKind::Error, title, refused + QStringLiteral("\n\nNo file was written."));
        return;
    }
    const QStringList replaced = filesToReplace(request);
    if (!request.input.isEmpty() && !request.output.isEmpty() && !replaced.isEmpty() &&
        !cobolPrompt(this, PromptKind::Question, title,
                     tr("These files exist already:\n%1\n\nReplace them?").arg(replaced.join(QLatin1Char('\n')))))
        return;
    const FddOutcome outcome = generateFdd(request);
    if (!outcome.ok) {
        cobolPrompt(this, PromptKind::Error, title, outcome.error);
        return;
    }
    created = QFileInfo(request.output).absoluteFilePath();
    cobolPrompt(this, PromptKind::Information, title,
                tr("The FDD file '%1' was written: %2 columns, data file '%3'.")
                    .arg(created)
                    .arg(outcome.columns.size())
                    .arg(outcome.dataPath));
    accept();
}

void Interface_GenFDD::on_pbClose_clicked()
{
    reject();
}

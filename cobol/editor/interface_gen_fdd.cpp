// The FDD dialog: collects input, output and options, and on "Go" writes the
// FDD file once the component has read its record description.
#include "interface_gen_fdd.h"

#include "cobol_editor_prompts.h"
#include "fdd_generation.h"
#include "program_record.h"
#include "ui_interface_genfdd.h"

#include "widgets/editor_fields.h"

#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QSignalBlocker>
#include <QStandardItemModel>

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
    ui->twSegments->setRowCount(1);
    ui->twSegments->verticalHeader()->setVisible(false);
    ui->twSegments->verticalHeader()->setDefaultSectionSize(ui->twSegments->fontMetrics().height() + 6);
    ui->twSegments->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    listProgramFiles();
    connect(ui->lineEdit, &QLineEdit::textChanged, this, [this] { listProgramFiles(); });
    connect(ui->cbInputIsCopybook, &QCheckBox::toggled, this, [this] { listProgramFiles(); });
    connect(ui->rbFormatFree, &QRadioButton::toggled, this, [this] { listProgramFiles(); });
    connect(ui->cbProgramFile, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this] { programFileChosen(); });
    connect(ui->cbOrganization, QOverload<int>::of(&QComboBox::activated), this,
            [this] { organizationChosen = true; });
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

void Interface_GenFDD::listProgramFiles()
{
    const QSignalBlocker blocker(ui->cbProgramFile);
    ui->cbProgramFile->clear();
    ui->lbProgramFileNote->clear();
    const bool program = !ui->cbInputIsCopybook->isChecked();
    ui->cbProgramFile->setEnabled(program);
    ui->lbProgramFile->setEnabled(program);
    if (!program) {
        ui->lbProgramFileNote->setText(tr("A copybook describes no file: its data file is named after the FDD file."));
        return;
    }
    // Only a file of a program's size is read (a pipe or a device named while
    // typing would hang the dialog or fill the memory).
    const QFileInfo input(ui->lineEdit->text().trimmed());
    QFile file(input.filePath());
    if (!input.isFile() || input.size() > (64 << 20) || !file.open(QIODevice::ReadOnly))
        return;
    const QVector<ProgramFile> files = ::listProgramFiles(QString::fromUtf8(file.readAll()), ui->rbFormatFree->isChecked());
    auto* model = qobject_cast<QStandardItemModel*>(ui->cbProgramFile->model());
    QStringList keyed;
    int first = -1;
    for (const ProgramFile& f : files) {
        if (f.keyed.isEmpty()) {
            ui->cbProgramFile->addItem(f.name, f.name);
            if (first < 0)
                first = ui->cbProgramFile->count() - 1;
            continue;
        }
        // Shown so that the user sees it, but not to be chosen.
        ui->cbProgramFile->addItem(tr("%1 (%2)").arg(f.name, f.keyed), QString());
        if (model)
            model->item(ui->cbProgramFile->count() - 1)->setEnabled(false);
        keyed << f.name;
    }
    if (!keyed.isEmpty())
        ui->lbProgramFileNote->setText(
            tr("%1: indexed and relative files cannot be read; unload them as sequential files first.")
                .arg(keyed.join(QStringLiteral(", "))));
    ui->cbProgramFile->setCurrentIndex(first);
    programFileChosen();
}

void Interface_GenFDD::programFileChosen()
{
    const QString name = ui->cbProgramFile->currentData().toString();
    if (organizationChosen || name.isEmpty() || ui->cbInputIsCopybook->isChecked())
        return;
    const QFileInfo input(ui->lineEdit->text().trimmed());
    QFile file(input.filePath());
    if (!input.isFile() || input.size() > (64 << 20) || !file.open(QIODevice::ReadOnly))
        return;
    ProgramRecord record;
    QString why;
    if (readProgramRecord(QString::fromUtf8(file.readAll()), ui->rbFormatFree->isChecked(), &record, &why, name))
        ui->cbOrganization->setCurrentIndex(record.lineSequential ? 1 : record.variable ? 2 : 0);
}

void Interface_GenFDD::on_pbSegmentAdd_clicked()
{
    ui->twSegments->setRowCount(ui->twSegments->rowCount() + 1);
    ui->twSegments->setCurrentCell(ui->twSegments->rowCount() - 1, 0);
}

void Interface_GenFDD::on_pbSegmentRemove_clicked()
{
    const int row = ui->twSegments->currentRow();
    if (row >= 0)
        ui->twSegments->removeRow(row);
    if (ui->twSegments->rowCount() == 0)
        ui->twSegments->setRowCount(1);
}

bool Interface_GenFDD::readSegments(QVector<QPair<QString, QString>>* segments)
{
    auto cell = [this](int row, int column) {
        const QTableWidgetItem* item = ui->twSegments->item(row, column);
        return item ? item->text().trimmed() : QString();
    };
    for (int row = 0; row < ui->twSegments->rowCount(); ++row) {
        const QString value = cell(row, 0);
        const QString group = cell(row, 1);
        if (value.isEmpty() && group.isEmpty())
            continue;
        if (value.isEmpty() || group.isEmpty() || group.contains(QLatin1Char(':'))) {
            cobolPrompt(this, PromptKind::Error, tr(dialogTitle),
                        tr("Record type %1 needs a segment value and the name of its group (without ':').").arg(row + 1));
            return false;
        }
        segments->append({value, group});
    }
    const bool field = !ui->leSegmentField->text().trimmed().isEmpty();
    if (field != !segments->isEmpty()) {
        cobolPrompt(this, PromptKind::Error, tr(dialogTitle),
                    field ? tr("Name the record types of the segment field: a segment value and its group each.")
                          : tr("Name the segment field whose value tells the record types apart."));
        return false;
    }
    return true;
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
    request.settings.codePage = ui->cbCodePage->currentText().trimmed();
    static const char* const badData[] = {"fail", "null", "skip"};
    request.settings.badData = QLatin1String(badData[qBound(0, ui->cbBadData->currentIndex(), 2)]);
    request.settings.segmentField = ui->leSegmentField->text().trimmed();
    request.settings.segmentOtherSkip = ui->cbSegmentOtherSkip->isChecked();
    if (!readSegments(&request.settings.segments))
        return;
    if (!request.inputIsCopybook)
        request.programFile = ui->cbProgramFile->currentData().toString();
    // A program's own organisation unless the user chose another.
    request.organization = request.inputIsCopybook || organizationChosen ? ui->cbOrganization->currentIndex() : -1;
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

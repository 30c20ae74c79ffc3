// The FDD file of a copybook or program: reading the input, trying the record
// description, then writing the FDD (and the record description of a program
// as a copybook of its own).
#include "fdd_generation.h"

#include "copybook_check.h"
#include "files_written_together.h"
#include "program_record.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// The copybook a program's record description lives in: the file beside
// the FDD file that the extracted text is written to, named after it unless
// that name is the program, the FDD file itself or the data file.
QString extractedCopybookPath(const FddRequest& request, const QString& dataFile)
{
    const QFileInfo info(request.output);
    const QDir folder = info.absoluteDir();
    QString path = folder.absoluteFilePath(info.completeBaseName() + QStringLiteral(".cpy"));
    for (int n = 1; sameFile(path, request.input) || sameFile(path, info.absoluteFilePath()) ||
                    (!dataFile.isEmpty() && sameFile(path, dataFile));
         ++n)
        path = folder.absoluteFilePath(info.completeBaseName() + QStringLiteral("_record%1.cpy")
                                                                  .arg(n > 1 ? QString::number(n) : QString()));
    return path;
}

// The file a COPY statement names, looked for beside the program.
QString copiedFile(const QString& programFolder, const QString& name)
{
    // The empty extension comes first, for names that already carry one. All extensions are tried
    // with the name as written before its lower-case form, so for REC the file REC.CPY wins over
    // rec.cpy.
    static const char* const extensions[] = {"", ".cpy", ".CPY", ".cob", ".COB", ".cbl", ".CBL"};
    for (const QString& candidate : {name, name.toLower()})
        for (const char* ext : extensions) {
            const QString path = QDir(programFolder).absoluteFilePath(candidate + QLatin1String(ext));
            // A folder of the same name is passed over.
            if (QFileInfo(path).isFile())
                return path;
        }
    return QString();
}

// "copybook /tmp/x/rec.cpy, line 3: reason" as the user's file and line.
QString userError(const QString& componentText, const QString& shownFile, int lineOffset)
{
    static const QRegularExpression located(QStringLiteral("^copybook .*, line (\\d+): (.*)$"),
                                            QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = located.match(componentText);
    // Text of another form, such as a reason without a line number, is shown unchanged.
    if (!m.hasMatch())
        return componentText;
    return QStringLiteral("%1, line %2: %3").arg(shownFile).arg(m.captured(1).toInt() + lineOffset).arg(m.captured(2));
}

bool writeTrial(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // Writes are buffered, so a full disk may show only at the flush; without it the trial could
    // run on a cut-off file.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

bool readInput(const QString& path, QString* text, QString* error)
{
    // A pipe or a device would hang the dialog or fill the memory.
    const QFileInfo info(path);
    if (info.exists() && (!info.isFile() || info.size() > (64 << 20))) {
        *error = QStringLiteral("Cannot read '%1': it is no COBOL source file (a folder, a device or larger than "
                                "64 MiB).")
                     .arg(path);
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("Cannot read '%1': %2").arg(path, file.errorString());
        return false;
    }
    *text = QString::fromUtf8(file.readAll());
    return true;
}

// The data file the FDD will name, absolute: for a copybook named after the
// FDD file, for a program the file its SELECT assigns. Empty when the program
// cannot be read (generateFdd says why).
QString dataFileOf(const FddRequest& request, ProgramRecord* record = nullptr)
{
    const QFileInfo output(request.output);
    if (request.inputIsCopybook)
        return output.absoluteDir().absoluteFilePath(output.completeBaseName() + QStringLiteral(".dat"));
    QString source;
    QString why;
    ProgramRecord own;
    ProgramRecord* r = record ? record : &own;
    if (!readInput(request.input, &source, &why) ||
        !readProgramRecord(source, request.settings.freeForm, r, &why, request.programFile))
        return QString();
    return QDir(QFileInfo(request.input).absolutePath()).absoluteFilePath(r->assignedTo);
}

} // namespace

QString refusedOutput(const FddRequest& request)
{
    if (request.input.trimmed().isEmpty() || request.output.trimmed().isEmpty())
        return QString();
    const QString output = QFileInfo(request.output).absoluteFilePath();
    if (sameFile(request.input, output))
        return QStringLiteral("The FDD file would replace its own input '%1'.").arg(request.input);
    // The data file by its name in the FDD (a copybook's acc.dat for the
    // output acc.dat), or through a link to it.
    const QString data = dataFileOf(request);
    if (!data.isEmpty() && (sameFile(data, output) || QDir::cleanPath(data) == QDir::cleanPath(output)))
        return QStringLiteral("The FDD file would replace the data file '%1' it names. Choose another name for the "
                              "FDD file.")
            .arg(QDir::cleanPath(data));
    return QString();
}

QStringList filesToReplace(const FddRequest& request)
{
    QStringList files;
    // An output that is refused is not asked about.
    if (!refusedOutput(request).isEmpty())
        return files;
    if (QFileInfo::exists(request.output))
        files.append(QFileInfo(request.output).absoluteFilePath());
    if (!request.inputIsCopybook) {
        ProgramRecord record;
        const QString data = dataFileOf(request, &record);
        if (!data.isEmpty() && record.copyName.isEmpty()) {
            const QString copybook = extractedCopybookPath(request, data);
            if (QFileInfo::exists(copybook))
                files.append(copybook);
        }
    }
    return files;
}

FddOutcome generateFdd(const FddRequest& request)
{
    FddOutcome outcome;
    if (request.input.trimmed().isEmpty()) {
        outcome.error = QStringLiteral("Please choose the COBOL input file.");
        return outcome;
    }
    if (request.output.trimmed().isEmpty()) {
        outcome.error = QStringLiteral("Please choose the FDD output file.");
        return outcome;
    }
    const QFileInfo input(request.input);
    const QFileInfo output(request.output);
    const QString fddFolder = output.absolutePath();
    if (!QFileInfo(fddFolder).isDir()) {
        outcome.error = QStringLiteral("The folder of the FDD file '%1' does not exist.").arg(fddFolder);
        return outcome;
    }
    outcome.error = refusedOutput(request);
    if (!outcome.error.isEmpty())
        return outcome;
    QString source;
    if (!readInput(request.input, &source, &outcome.error))
        return outcome;

    FddSettings settings = request.settings;
    settings.origin = input.absoluteFilePath();
    QString copybook;          // the file the FDD names
    QByteArray extracted;      // a program's record description to write
    QString trialCopybook;     // the file tried
    int lineOffset = 0;
    QTemporaryDir trialFolder;
    if (request.inputIsCopybook) {
        copybook = input.absoluteFilePath();
        trialCopybook = copybook;
        // A copybook says nothing of the data file: it is named after the FDD.
        settings.dataPath = output.completeBaseName() + QStringLiteral(".dat");
        settings.lineSequential = false;
    } else {
        ProgramRecord record;
        QString why;
        if (!readProgramRecord(source, settings.freeForm, &record, &why, request.programFile)) {
            outcome.error = QStringLiteral("%1, %2").arg(request.input, why);
            return outcome;
        }
        settings.lineSequential = record.lineSequential;
        settings.variable = record.variable;
        const QString data = QDir(input.absolutePath()).absoluteFilePath(record.assignedTo);
        settings.dataPath = pathForFdd(fddFolder, data);
        if (!record.copyName.isEmpty()) {
            copybook = copiedFile(input.absolutePath(), record.copyName);
            if (copybook.isEmpty()) {
                outcome.error = QStringLiteral("%1: the copybook %2 of the file %3 is not beside the program.")
                                    .arg(request.input, record.copyName, record.fileName);
                return outcome;
            }
            trialCopybook = copybook;
            if (sameFile(copybook, output.absoluteFilePath())) {
                outcome.error = QStringLiteral("The FDD file would replace the copybook '%1' it describes.").arg(copybook);
                return outcome;
            }
        } else {
            copybook = extractedCopybookPath(request, data);
            extracted = record.recordText.toUtf8();
            lineOffset = record.firstLine - 1;
            trialCopybook = trialFolder.filePath(QStringLiteral("record.cpy"));
            if (!trialFolder.isValid() || !writeTrial(trialCopybook, extracted)) {
                outcome.error = QStringLiteral("No temporary folder for the trial of the record description.");
                return outcome;
            }
        }
    }
    if (request.organization >= 0) {
        settings.lineSequential = request.organization == 1;
        settings.variable = request.organization >= 2;
        settings.variableBlocked = request.organization == 3;
    }
    // One line a key: a line break in a path or a value would end it.
    QStringList values{copybook, settings.dataPath, settings.codePage, settings.segmentField};
    for (const auto& segment : settings.segments)
        values << segment.first << segment.second;
    for (const QString& named : values)
        if (named.contains(QLatin1Char('\n')) || named.contains(QLatin1Char('\r'))) {
            outcome.error = QStringLiteral("'%1' holds a line break and cannot be written in an FDD file.").arg(named);
            return outcome;
        }
    const QString shown = extracted.isEmpty() ? copybook : input.absoluteFilePath();
    const CopybookCheck check = checkCopybook(trialCopybook, settings);
    if (check.noComponent) {
        outcome.error = check.error + QStringLiteral("\n\nNo FDD file was written.");
        return outcome;
    }
    if (!check.ok) {
        outcome.error = QStringLiteral("The record description cannot be read:\n%1\n\nNo FDD file was written.")
                            .arg(userError(check.error, shown, lineOffset));
        return outcome;
    }
    settings.copybookPath = pathForFdd(fddFolder, copybook);
    QVector<FileToWrite> files;
    if (!extracted.isEmpty())
        files.append({copybook, extracted});
    files.append({output.absoluteFilePath(), fddText(settings)});
    if (!writeFilesTogether(files, &outcome.error))
        return outcome;
    for (const FileToWrite& f : files)
        outcome.written.append(f.path);
    outcome.ok = true;
    outcome.columns = check.columns;
    outcome.dataPath = settings.dataPath;
    return outcome;
}

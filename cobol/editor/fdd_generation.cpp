// The FDD file of a copybook or program: reading the input, trying the record
// description, then writing the FDD (and the record description of a program
// as a copybook of its own).
#include "fdd_generation.h"

#include "copybook_check.h"
#include "program_record.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryDir>

namespace {

// The copybook a program's record description lives in: the file beside
// the program that the extracted text is written to.
QString extractedCopybookPath(const QString& fdd)
{
    const QFileInfo info(fdd);
    return info.absoluteDir().absoluteFilePath(info.completeBaseName() + QStringLiteral(".cpy"));
}

// The file a COPY statement names, looked for beside the program.
QString copiedFile(const QString& programFolder, const QString& name)
{
    static const char* const extensions[] = {"", ".cpy", ".CPY", ".cob", ".COB", ".cbl", ".CBL"};
    for (const QString& candidate : {name, name.toLower()})
        for (const char* ext : extensions) {
            const QString path = QDir(programFolder).absoluteFilePath(candidate + QLatin1String(ext));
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
    if (!m.hasMatch())
        return componentText;
    return QStringLiteral("%1, line %2: %3").arg(shownFile).arg(m.captured(1).toInt() + lineOffset).arg(m.captured(2));
}

bool writeFile(const QString& path, const QByteArray& bytes, QString* error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        *error = QStringLiteral("Cannot write '%1': %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

bool readInput(const QString& path, QString* text, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("Cannot read '%1': %2").arg(path, file.errorString());
        return false;
    }
    *text = QString::fromUtf8(file.readAll());
    return true;
}

} // namespace

QStringList filesToReplace(const FddRequest& request)
{
    QStringList files;
    if (QFileInfo::exists(request.output))
        files.append(QFileInfo(request.output).absoluteFilePath());
    if (!request.inputIsCopybook) {
        const QString copybook = extractedCopybookPath(request.output);
        if (QFileInfo::exists(copybook) && QFileInfo(copybook) != QFileInfo(request.input))
            files.append(copybook);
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
    if (input.absoluteFilePath() == output.absoluteFilePath()) {
        outcome.error = QStringLiteral("The FDD file would replace its own input '%1'.").arg(request.input);
        return outcome;
    }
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
        if (!readProgramRecord(source, settings.freeForm, &record, &why)) {
            outcome.error = QStringLiteral("%1, %2").arg(request.input, why);
            return outcome;
        }
        settings.lineSequential = record.lineSequential;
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
        } else {
            copybook = extractedCopybookPath(request.output);
            extracted = record.recordText.toUtf8();
            lineOffset = record.firstLine - 1;
            trialCopybook = trialFolder.filePath(QStringLiteral("record.cpy"));
            QString ignored;
            if (!trialFolder.isValid() || !writeFile(trialCopybook, extracted, &ignored)) {
                outcome.error = QStringLiteral("No temporary folder for the trial of the record description.");
                return outcome;
            }
        }
    }
    // One line a key: a line break in a path would end it.
    for (const QString& named : {copybook, settings.dataPath})
        if (named.contains(QLatin1Char('\n')) || named.contains(QLatin1Char('\r'))) {
            outcome.error = QStringLiteral("The path '%1' holds a line break and cannot be named in an FDD file.").arg(named);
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
    if (!extracted.isEmpty()) {
        if (!writeFile(copybook, extracted, &outcome.error))
            return outcome;
        outcome.written.append(copybook);
    }
    if (!writeFile(output.absoluteFilePath(), fddText(settings), &outcome.error))
        return outcome;
    outcome.written.append(output.absoluteFilePath());
    outcome.ok = true;
    outcome.columns = check.columns;
    outcome.dataPath = settings.dataPath;
    return outcome;
}

// Writing FDD files in the format the COBOL component reads.
#include "fdd_text.h"

#include <QDir>

QByteArray fddText(const FddSettings& s)
{
    QByteArray text;
    if (!s.origin.isEmpty())
        text += "# made from " + s.origin.toUtf8() + "\n";
    text += "data = " + s.dataPath.toUtf8() + "\n";
    text += QByteArray("organization = ") +
            (s.lineSequential    ? "line-sequential"
             : s.variableBlocked ? "variable-blocked"
             : s.variable        ? "variable"
                                 : "fixed") +
            "\n";
    text += QByteArray("alphabet = ") + (s.ebcdic ? "ebcdic" : "ascii") + "\n";
    text += "copybook = " + s.copybookPath.toUtf8() + "\n";
    text += QByteArray("source-format = ") + (s.freeForm ? "free" : "fixed") + "\n";
    if (!s.codePage.isEmpty())
        text += "code-page = " + s.codePage.toUtf8() + "\n";
    // Written whatever was chosen, so that a reader of the file sees how
    // binary items are sized (the component's default is 1-2-4-8).
    const char* sizes = s.binary248 ? "2-4-8" : "1-2-4-8";
    text += QByteArray("binary-size = ") + sizes + "\n";
    text += QByteArray("native-binary-size = ") + sizes + "\n";
    if (s.ebcdicOverpunch && !s.ebcdic)
        text += "overpunch = ebcdic-letters\n";
    text += "bad-data = " + s.badData.toUtf8() + "\n";
    if (!s.segmentField.isEmpty()) {
        text += "segment-field = " + s.segmentField.toUtf8() + "\n";
        for (const auto& segment : s.segments)
            text += "segment = " + segment.first.toUtf8() + " : " + segment.second.toUtf8() + "\n";
        if (s.segmentOtherSkip)
            text += "segment-other = skip\n";
    }
    return text;
}

QString pathForFdd(const QString& folder, const QString& absolutePath)
{
    const QString relative = QDir(folder).relativeFilePath(absolutePath);
    if (relative.startsWith(QLatin1String("..")) || QDir::isAbsolutePath(relative))
        return QDir::cleanPath(absolutePath);
    return relative;
}

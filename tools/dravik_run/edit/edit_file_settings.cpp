// Relative file names of a document moved by Save as.
#include "edit_file_settings.h"

#include "host/xml_node.h"
#include "host/xml_tools.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

struct FileSetting {
    const char* type;
    const char* attribute;
};

// The settings resolved against the document's folder when the action runs.
const FileSetting kFileSettings[] = {
    {"readCobol", "fileName"},
};

} // namespace

QString followFileSettings(const QString& type, const QString& element, const QString& from, QStringList* kept,
                           bool* changed)
{
    *changed = false;
    QString moved = element;
    for (const FileSetting& setting : kFileSettings) {
        if (type != QLatin1String(setting.type))
            continue;
        const XMLNode node = XMLNode::parseString(moved);
        const QString value = node.getAttribute(setting.attribute);
        if (value.isEmpty() || QDir::isAbsolutePath(value))
            continue;
        if (value.contains(QLatin1String("${")) || value.startsWith(QLatin1Char('>'))) {
            kept->append(QStringLiteral("%1='%2'").arg(QLatin1String(setting.attribute), value));
            continue;
        }
        const QString absolute = QFileInfo(QDir(from), value).absoluteFilePath();
        // Saved values are escaped, so the quote ends the value; the start
        // tag comes first.
        const QRegularExpression written(QStringLiteral("\\s%1='([^']*)'").arg(QLatin1String(setting.attribute)));
        const QRegularExpressionMatch match = written.match(moved);
        if (!match.hasMatch())
            continue;
        ToXMLStringTool& escape = ToXMLStringTool::instance();
        const QString escaped = escape.toXML(absolute);
        escape.freeBuffer();
        moved.replace(match.capturedStart(1), match.capturedLength(1), escaped);
        *changed = true;
    }
    return moved;
}

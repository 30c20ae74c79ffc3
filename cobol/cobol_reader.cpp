#include "cobol_reader.h"

#include "editor/interface_action_read_cobol.h"

#include "host/editor_support.h"
#include "host/xml_tools.h"

#include <QPixmap>
#include <QTextStream>

CobolReader::CobolReader(XMLNode node, GlobalParameters* parameters) : ActionItem(node, parameters)
{
    pinLayoutA = 1;
    inputPinCount = 0;
    pinLayoutB = 0;
    fileName = xmltoa(node.getAttribute("fileName"));
    trim = xmltob(node.getAttribute("trim"), true);
}

const char* CobolReader::getName() { return "readCobol"; }

UpdateClassWidget* CobolReader::createEditor(QWidget* parent) { return new interface_actionReadCobol(parent, this); }

QPixmap* CobolReader::getIcon(double size)
{
    static QPixmap cache;
    static void* slot = nullptr;
    return renderSVG(size, QStringLiteral(":/DravikOracle/cobol.svg"), &cache, &slot);
}

QString CobolReader::getDescription() { return QStringLiteral("Read a Cobol-generated file"); }

void CobolReader::showHelp() { openHelp(QString(), QString()); }

QStringList CobolReader::getTags() { return QStringList(QStringLiteral("Uncommon")); }

QStringList CobolReader::getKeywords()
{
    static const QStringList keywords{QStringLiteral("in"), QStringLiteral("read"), QStringLiteral("cobol"),
                                      QStringLiteral("file")};
    return keywords;
}

void CobolReader::save(QTextStream& out, const QString& indent)
{
    saveAI(out, indent, 3.22);
    // The document keeps the contracted form; so does the action from now on.
    if (globalParameters)
        fileName = globalParameters->contractFile(fileName);
    if (!trim)
        out << " trim='0'";
    ToXMLStringTool& tool = ToXMLStringTool::instance();
    out << " fileName='" << tool.toXML(fileName) << "'/>\n";
    tool.freeBuffer();
}

ActionItem* CobolReader::createFromXML(XMLNode node, GlobalParameters* parameters)
{
    return new CobolReader(node, parameters);
}

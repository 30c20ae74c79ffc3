/*
 * Loads the action's settings from its XML node and writes them back as attributes. trim is
 * written only when it is off, which matches the default of true taken when the attribute is
 * missing.
 */
#include "cobol_reader.h"

#include "host/xml_tools.h"

#include <QTextStream>

CobolReader::CobolReader(XMLNode node, GlobalParameters* parameters) : DescribedAction(node, parameters)
{
    pinLayoutA = 1;
    inputPinCount = 0;
    pinLayoutB = 0;
    fileName = xmltoa(node.getAttribute("fileName"));
    trim = xmltob(node.getAttribute("trim"), true);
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

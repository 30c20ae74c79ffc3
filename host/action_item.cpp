#include "action_item.h"

#include "main_ui.h"
#include "row_source.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>

// The node is not read here. One output pin exists from the start, but its row is made only when
// first asked for.
ActionItem::ActionItem(XMLNode, GlobalParameters* parameters)
    : globalParameters(parameters), outputs(1, nullptr), rowReady(1, false)
{
}

ActionItem::~ActionItem()
{
    // The output rows belong to the action; the input sources and the global parameters do not and
    // are left alone.
    qDeleteAll(outputs);
}

UpdateClassWidget* ActionItem::createEditor(QWidget*) { return nullptr; }
QPixmap* ActionItem::getIcon(double) { return nullptr; }
bool ActionItem::addPinIn() { return false; }
bool ActionItem::addPinOut() { return false; }
bool ActionItem::removePinIn() { return false; }
bool ActionItem::removePinOut() { return false; }
QString ActionItem::getDescription() { return QString(); }
void ActionItem::showHelp() {}
QStringList ActionItem::getFileTypes() { return QStringList(); }
QStringList ActionItem::getTags() { return QStringList(QStringLiteral("Other")); }
QStringList ActionItem::getKeywords() { return QStringList(); }
QStringList ActionItem::getAlternativeNames() { return QStringList(); }
int ActionItem::init() { return 0; }
int ActionItem::close() { return 0; }
void ActionItem::wakeAll() {}
double ActionItem::computeCompletion() { return -1; }
bool ActionItem::completionIn2Pass() { return false; }
bool ActionItem::canRunInParallel() { return false; }
bool ActionItem::fullTableRequiredToComputeMetas() { return false; }
QString ActionItem::getHDFile() { return QString(); }
qint64 ActionItem::getHDTime() { return 0; }
void ActionItem::clearHDFile() {}

// Copies by saving and reading back, so only what save writes reaches the copy, which shares this
// action's global parameters. Returns null when the saved text does not parse.
ActionItem* ActionItem::clone()
{
    QString text;
    {
        // The inner block destroys the stream, which flushes it; without that, text could still be
        // incomplete when it is parsed.
        QTextStream stream(&text);
        save(stream, QString());
    }
    QString error;
    XMLNode node = XMLNode::parseString(text, &error);
    if (node.isEmpty())
        return nullptr;
    return createFromXML(node, globalParameters);
}

OneRow* ActionItem::getNextRowFromInPin(int pin)
{
    // A pin without a source gives null, just as when its source returns no row.
    if (pin < 0 || pin >= inputs.size() || !inputs[pin])
        return nullptr;
    return inputs[pin]->nextRow();
}

OneRow* ActionItem::getOutputRowForOutputPin(int pin)
{
    if (pin < 0)
        return nullptr;
    // Both lists grow together so that a pin has a row slot and a mark. Asking for pin 2 first
    // makes three slots, with pin 1 still null.
    if (pin >= outputs.size()) {
        outputs.resize(pin + 1);
        rowReady.resize(pin + 1);
    }
    // The row is made once and reused, so the caller gets the same pointer each time and must not
    // delete it.
    if (!outputs[pin])
        outputs[pin] = new OneRow;
    return outputs[pin];
}

void ActionItem::setRowReadyForOutput(int pin)
{
    // A pin outside the list is ignored, so a pin above 0 needs its output row requested first.
    if (pin >= 0 && pin < rowReady.size())
        rowReady[pin] = true;
}

bool ActionItem::takeRowReady(int pin)
{
    if (pin < 0 || pin >= rowReady.size())
        return false;
    bool ready = rowReady[pin];
    // Reading clears the mark: a second call gives false until the row is marked ready again.
    rowReady[pin] = false;
    return ready;
}

void ActionItem::setInputSource(int pin, RowSource* source)
{
    if (pin >= inputs.size())
        inputs.resize(pin + 1);
    inputs[pin] = source;
}

void ActionItem::setKnownInputColumns(int pin, const QStringList& names, const QString& origin)
{
    if (pin < 0)
        return;
    if (pin >= inputColumns.size()) {
        inputColumns.resize(pin + 1);
        inputOrigins.resize(pin + 1);
    }
    inputColumns[pin] = names;
    inputOrigins[pin] = origin;
}

QStringList ActionItem::knownInputColumns(int pin) const
{
    // Gives an empty list for a pin whose columns were never set.
    return inputColumns.value(pin);
}

QString ActionItem::knownInputOrigin(int pin) const
{
    return inputOrigins.value(pin);
}

QString ActionItem::expandString(const QString& text)
{
    return expand(text, false);
}

QString ActionItem::expandSecret(const QString& text)
{
    return expand(text, true);
}

QString ActionItem::expand(const QString& text, bool secret, bool* whole)
{
    QString source = text.startsWith(QLatin1Char('>')) ? text.mid(1) : text;
    if (whole)
        *whole = true;
    if (!source.contains(QLatin1String("${")))
        return source;
    static const QRegularExpression variable(QStringLiteral("\\$\\{([^}]*)\\}"));
    QString result;
    int last = 0;
    QStringList unknown;
    QRegularExpressionMatchIterator it = variable.globalMatch(source);
    while (it.hasNext()) {
        QRegularExpressionMatch m = it.next();
        result += source.midRef(last, m.capturedStart() - last);
        last = m.capturedEnd();
        const QString name = m.captured(1);
        if (name == QLatin1String("$")) {
            result += QLatin1Char('$');
        } else if (globalParameters && globalParameters->variables.contains(name)) {
            result += globalParameters->variables.value(name);
        } else if (!name.isEmpty() && qEnvironmentVariableIsSet(name.toLocal8Bit().constData())) {
            result += qEnvironmentVariable(name.toLocal8Bit().constData());
        } else {
            // Left as written: a statement or name with a hole in it could
            // mean something else.
            result += m.capturedRef(0);
            if (!unknown.contains(name))
                unknown.append(name);
        }
    }
    result += source.midRef(last);
    if (whole)
        *whole = unknown.isEmpty();
    if (unknown.isEmpty() || whole)
        return result;
    if (secret)
        MainUI::addLog(1, QStringLiteral("Unknown variable in the password of '%1'; write ${$} for a literal '$'.")
                              .arg(getName()));
    else
        MainUI::addLog(1, QStringLiteral("Unknown variable %1 in '%2'; write ${$} for a literal '$'.")
                              .arg(QLatin1Char('\'') + unknown.join(QStringLiteral("', '")) + QLatin1Char('\''),
                                   getName()));
    // Outside a run (an editor looking at a file name) nothing is failed.
    if (!globalParameters) {
        hasError = true;
    } else if (globalParameters->runStatus == GlobalParameters::Running) {
        globalParameters->runStatus = GlobalParameters::Failed;
        hasError = true;
    }
    return result;
}

QString ActionItem::expandFile(const QString& fileName)
{
    return resolveFile(expandString(fileName));
}

QString ActionItem::expandFileQuietly(const QString& fileName, bool* whole)
{
    return resolveFile(expand(fileName, false, whole));
}

QString ActionItem::expandStringQuietly(const QString& text, bool* whole)
{
    return expand(text, false, whole);
}

QString ActionItem::resolveFile(const QString& path) const
{
    if (path.isEmpty() || QDir::isAbsolutePath(path))
        return path;
    QString folder = globalParameters ? globalParameters->documentFolder : QString();
    if (folder.isEmpty())
        return QFileInfo(path).absoluteFilePath();
    return QFileInfo(QDir(folder), path).absoluteFilePath();
}

void ActionItem::saveAI(QTextStream& stream, const QString& indent, double version)
{
    // Leaves the tag open, as in "<Name version='1.5'", so that the caller can add attributes and
    // must close it.
    stream << indent << '<' << getName() << " version='" << QString::number(version, 'g', 12) << '\'';
}

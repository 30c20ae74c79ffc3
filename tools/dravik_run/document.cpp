#include "document.h"

#include "host/action_item.h"
#include "host/xml_tools.h"

#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>
#include <sys/stat.h>

namespace {

const char kFileVersion[] = "fileVersion";

QString versionText(double version)
{
    return QString::number(version, 'g', 12);
}

} // namespace

bool loadDocument(const QString& path, Document* document, QString* error)
{
    QString parseError;
    XMLNode root = XMLNode::parseFile(path, &parseError);
    if (root.isEmpty()) {
        *error = parseError.isEmpty() ? QStringLiteral("%1: no root element").arg(path) : parseError;
        return false;
    }
    document->root = root;
    document->folder = QFileInfo(path).absolutePath();
    const QString version = root.getAttribute(kFileVersion);
    document->fileVersion = kCurrentFileVersion;
    if (!version.isNull()) {
        bool ok = false;
        double v = version.trimmed().toDouble(&ok);
        if (!ok) {
            *error = QStringLiteral("%1, line %2: the fileVersion '%3' of <%4> is not a number")
                         .arg(path)
                         .arg(root.lineNumber())
                         .arg(version, root.getName());
            return false;
        }
        document->fileVersion = v;
    }
    document->actions.clear();
    for (int i = 0; i < root.nChildNode(); ++i)
        document->actions.append(root.getChildNode(i));
    // The file parsed: its comments can be read too.
    static_cast<void>(readDocumentComments(path, &document->comments));
    return true;
}

bool saveDocument(const QString& path, const Document& document, const QVector<ActionItem*>& actions,
                  QString* error)
{
    // Documents hold password records that this program can reverse: a new
    // one is readable by its owner only, as files that keep credentials are;
    // one that exists keeps its mode (the file is written beside it under
    // another name, so the mask also covers that copy until it takes the
    // mode of the one it replaces).
    // The file is replaced by a new one: a device, a FIFO or a folder under
    // that name would be replaced by a regular file (as root, /dev/null).
    struct stat target;
    const bool existed = ::stat(QFile::encodeName(path).constData(), &target) == 0;
    if (existed && !S_ISREG(target.st_mode)) {
        *error = QStringLiteral("\"%1\" is not a regular file (a device, a FIFO or a folder): a document is saved only "
                                "into a regular file")
                     .arg(path);
        return false;
    }
    QSaveFile file(path);
    const mode_t mask = ::umask(077);
    const bool opened = file.open(QIODevice::WriteOnly);
    ::umask(mask);
    if (!opened) {
        *error = QStringLiteral("cannot create \"%1\": %2").arg(path, file.errorString());
        return false;
    }
    if (!existed)
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    {
        QTextStream out(&file);
        out.setCodec("UTF-8");
        ToXMLStringTool& escape = ToXMLStringTool::instance();
        const XMLNode& root = document.root;
        const DocumentComments& comments = document.comments;
        out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
        writeComments(out, comments.beforeRoot);
        out << '<' << root.getName();
        bool versionWritten = false;
        for (int i = 0; i < root.nAttribute(); ++i) {
            const QString name = root.getAttributeName(i);
            out << ' ' << name << "='";
            if (name == QLatin1String(kFileVersion)) {
                out << versionText(kCurrentFileVersion);
                versionWritten = true;
            } else {
                out << escape.toXML(root.getAttributeValue(i));
            }
            out << '\'';
        }
        if (!versionWritten)
            out << ' ' << kFileVersion << "='" << versionText(kCurrentFileVersion) << '\'';
        out << ">\n";
        escape.freeBuffer();
        for (int i = 0; i < actions.size(); ++i) {
            writeComments(out, comments.beforeAction.value(i));
            actions[i]->save(out, QString());
        }
        writeComments(out, comments.atEnd);
        out << "</" << root.getName() << ">\n";
        writeComments(out, comments.afterRoot);
        out.flush();
        if (out.status() != QTextStream::Ok) {
            *error = QStringLiteral("cannot write \"%1\": %2").arg(path, file.errorString());
            file.cancelWriting();
            return false;
        }
    }
    if (!file.commit()) {
        *error = QStringLiteral("cannot write \"%1\": %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

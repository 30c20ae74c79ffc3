#include "action_files.h"

#include "copy_members.h"

#include "host/action_item.h"
#include "host/xml_node.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <sys/stat.h>

namespace {

XMLNode savedElement(ActionItem* action)
{
    QString text;
    {
        QTextStream stream(&text);
        action->save(stream, QString());
    }
    return XMLNode::parseString(text);
}

// The files an FDD file names (its "data" and "copybook" keys, relative to
// the FDD's folder), and the members its copybook copies in.
void addFddFiles(const QString& fdd, const QString& action, QVector<OpenedFile>* files)
{
    QFile file(fdd);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QDir folder = QFileInfo(fdd).absoluteDir();
    // An FDD is a few lines; a larger file is no FDD the action could read.
    const QByteArray bytes = file.read(1024 * 1024);
    QString copybook;
    QStringList copybookFolders;
    for (const QByteArray& raw : bytes.split('\n')) {
        const QByteArray line = raw.trimmed();
        const int eq = line.indexOf('=');
        if (line.startsWith('#') || eq < 0)
            continue;
        const QByteArray key = line.left(eq).trimmed();
        const QString value = QString::fromUtf8(line.mid(eq + 1).trimmed());
        if (value.isEmpty())
            continue;
        if (key == "data") {
            files->append({folder.absoluteFilePath(value), QStringLiteral("the data file of ") + action});
        } else if (key == "copybook") {
            copybook = folder.absoluteFilePath(value);
            files->append({copybook, QStringLiteral("the copybook of ") + action});
        } else if (key == "copybook-path") {
            for (const QString& place : value.split(QLatin1Char(':'), Qt::SkipEmptyParts))
                copybookFolders.append(folder.absoluteFilePath(place.trimmed()));
        }
    }
    if (copybook.isEmpty())
        return;
    for (const QString& member : copyMembers(copybook, copybookFolders))
        files->append({member, QStringLiteral("a member the copybook of ") + action + QStringLiteral(" copies in")});
}

} // namespace

QVector<OpenedFile> filesActionsOpen(const QVector<ActionItem*>& actions)
{
    QVector<OpenedFile> files;
    for (ActionItem* action : actions) {
        const QString name = QString::fromUtf8(action->getName());
        const XMLNode node = savedElement(action);
        if (node.isEmpty())
            continue;
        bool whole = false;
        if (name == QLatin1String("readCobol")) {
            const QString fdd = action->expandFileQuietly(node.getAttribute("fileName"), &whole);
            if (!whole || fdd.isEmpty())
                continue;
            files.append({fdd, QStringLiteral("the FDD file of ") + name});
            addFddFiles(fdd, name, &files);
        } else if (name == QLatin1String("OracleOCI") || name == QLatin1String("upsertOCI")) {
            // The OCI stand-in's connect string is a database file, taken
            // from the current folder; a real client's is no file.
            const QString connect = action->expandStringQuietly(node.getAttribute("connString"), &whole);
            const QString local = QFileInfo(connect).absoluteFilePath();
            if (whole && !connect.isEmpty() && QFileInfo(local).isFile())
                files.append({local, QStringLiteral("the database file of ") + name});
        }
    }
    return files;
}

bool sameFile(const QString& a, const QString& b)
{
    struct stat sa;
    struct stat sb;
    const bool aExists = ::stat(QFile::encodeName(a).constData(), &sa) == 0;
    const bool bExists = ::stat(QFile::encodeName(b).constData(), &sb) == 0;
    if (aExists && bExists)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    if (aExists != bExists)
        return false;
    return QDir::cleanPath(QFileInfo(a).absoluteFilePath()) == QDir::cleanPath(QFileInfo(b).absoluteFilePath());
}

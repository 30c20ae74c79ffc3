#include "copy_members.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

namespace {

// As the component bounds them: members nest at most this deep, and a
// copybook is at most this long.
constexpr int kMaxDepth = 50;
constexpr qint64 kMaxText = 64LL << 20;

const char* const kEndings[] = {"", ".cpy", ".CPY", ".cbl", ".CBL", ".cob", ".COB"};

QString bare(QString word)
{
    while (word.endsWith(QLatin1Char('.')))
        word.chop(1);
    if (word.size() >= 2 && (word.front() == QLatin1Char('"') || word.front() == QLatin1Char('\''))
        && word.back() == word.front())
        word = word.mid(1, word.size() - 2);
    return word;
}

// The existing files a COPY of member (OF library) may name.
QStringList candidates(const QString& member, const QString& library, const QStringList& folders)
{
    QStringList found;
    const QStringList names{member, member.toLower()};
    for (const QString& folder : folders) {
        const QStringList places = library.isEmpty()
            ? QStringList{folder}
            : QStringList{folder + QLatin1Char('/') + library, folder + QLatin1Char('/') + library.toLower()};
        for (const QString& place : places)
            for (const QString& name : names)
                for (const char* ending : kEndings) {
                    const QString path = QFileInfo(name).isAbsolute()
                        ? name + QLatin1String(ending)
                        : place + QLatin1Char('/') + name + QLatin1String(ending);
                    if (QFileInfo(path).isFile())
                        found.append(QFileInfo(path).absoluteFilePath());
                }
    }
    return found;
}

void scan(const QString& file, const QStringList& copybookFolders, int depth, QSet<QString>* seen,
          QStringList* members)
{
    if (depth > kMaxDepth)
        return;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return;
    const QStringList words =
        QString::fromLatin1(f.read(kMaxText)).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    const QStringList folders = QStringList{QFileInfo(file).absolutePath()} + copybookFolders;
    for (int i = 0; i + 1 < words.size(); ++i) {
        if (words[i].compare(QLatin1String("COPY"), Qt::CaseInsensitive) != 0)
            continue;
        const QString member = bare(words[i + 1]);
        QString library;
        if (i + 3 < words.size() && !words[i + 1].endsWith(QLatin1Char('.'))
            && (words[i + 2].compare(QLatin1String("OF"), Qt::CaseInsensitive) == 0
                || words[i + 2].compare(QLatin1String("IN"), Qt::CaseInsensitive) == 0))
            library = bare(words[i + 3]);
        if (member.isEmpty())
            continue;
        for (const QString& path : candidates(member, library, folders)) {
            if (seen->contains(path))
                continue;
            seen->insert(path);
            members->append(path);
            scan(path, copybookFolders, depth + 1, seen, members);
        }
    }
}

} // namespace

QStringList copyMembers(const QString& copybook, const QStringList& copybookFolders)
{
    QSet<QString> seen{QFileInfo(copybook).absoluteFilePath()};
    QStringList members;
    scan(copybook, copybookFolders, 0, &seen, &members);
    return members;
}

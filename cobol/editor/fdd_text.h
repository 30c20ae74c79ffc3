// The text of an FDD file: data file, organisation, alphabet, copybook and the
// layout options, one "key = value" line each.
#pragma once

#include <QByteArray>
#include <QPair>
#include <QString>
#include <QVector>

struct FddSettings {
    QString dataPath;     // as written: relative to the FDD file's folder, or absolute
    QString copybookPath; // likewise
    bool lineSequential = false;
    bool variable = false;  // records behind record descriptor words
    bool ebcdic = false;
    bool freeForm = false;
    bool binary248 = false; // 2, 4 or 8 bytes for binary items, never 1
    bool ebcdicOverpunch = false; // signs as '{', 'A'-'I', '}', 'J'-'R' in an ASCII file
    bool variableBlocked = false; // blocks behind block descriptor words (with variable)
    QString codePage;             // empty: the alphabet's own
    QString badData = QStringLiteral("fail"); // fail, null or skip
    QString segmentField;         // the item that tells the record type; empty: one type
    QVector<QPair<QString, QString>> segments; // value, group
    bool segmentOtherSkip = false;
    QString origin;       // for the comment line: where it was made from
};

QByteArray fddText(const FddSettings& settings);

// A path as an FDD file in folder names it: relative when it lies in or
// under the folder, absolute otherwise.
QString pathForFdd(const QString& folder, const QString& absolutePath);

// The settings of actions that name files relative to the document's
// folder, and how they follow the document to another folder.
#pragma once

#include <QString>
#include <QStringList>

// The action's element (as it saves itself) with each relative file setting
// made absolute against the folder `from`, so that the file it names stays
// the same wherever the document goes (the action writes it relative again
// when it lies in or under the document's new folder). A setting holding a
// variable cannot be followed: it stays as written and is named in *kept as
// "attribute='value'". *changed tells whether the element changed.
QString followFileSettings(const QString& type, const QString& element, const QString& from, QStringList* kept,
                           bool* changed);

// The files the actions of a document open (read or write), each with what it
// is to the run, so that an output naming one of them is refused before it
// empties the file. Taken from the actions' own saved settings.
#pragma once

#include <QString>
#include <QVector>

class ActionItem;

struct OpenedFile {
    QString path; // absolute
    QString what; // "the data file of readCobol"
};

QVector<OpenedFile> filesActionsOpen(const QVector<ActionItem*>& actions);

// Whether the two names lead to the same file: the same device and inode
// when both exist, else the same absolute clean path.
bool sameFile(const QString& a, const QString& b);

// Settings of the document being loaded or run, shared by all its actions.
#pragma once

#include <QHash>
#include <QString>
#include <atomic>

class GlobalParameters {
public:
    // Status values of runStatus.
    enum { Idle = 0, Running = 2, Stopped = 3, Finished = 4, Failed = 5 };

    // Save passwords as typed instead of as protected records.
    bool passwordsInClear = false;
    // Version of the document being loaded.
    double fileVersion = 4.11;
    // 2 while running; 5 once an action marked the run failed. Written from
    // worker threads and read by the host, hence atomic.
    std::atomic<int> runStatus{Idle};

    // Host variables of the run, used by ActionItem::expandString before the
    // process environment.
    QHash<QString, QString> variables;
    // Folder of the document; relative file names are resolved against it.
    QString documentFolder;

    // Start folder of file dialogs when no file is set.
    QString dataDirWrite() const;
    void setDataDirRead(const QString& path);
    QString dataDirRead() const { return lastDataDirRead; }
    // The form of a path kept in documents: relative to the document folder
    // when the file lies under it, otherwise the path as given.
    QString contractFile(const QString& path) const;

private:
    QString lastDataDirRead;
};

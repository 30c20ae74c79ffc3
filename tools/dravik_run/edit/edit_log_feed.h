// Log lines for the editing window: handed in from any thread, taken by the
// window's timer. A bounded number waits; the rest is only counted.
#pragma once

#include <QString>
#include <QVector>
#include <mutex>

class LogFeed {
public:
    struct Line {
        int level = 3;
        QString text;
    };

    void add(int level, const QString& text);
    // The lines since the last call; *dropped: how many were left out since.
    QVector<Line> take(long long* dropped);

private:
    std::mutex mutex;
    QVector<Line> pending;
    long long droppedLines = 0;
};

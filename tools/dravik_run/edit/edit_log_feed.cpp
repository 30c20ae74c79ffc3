// Log lines for the editing window, gathered from the run's threads.
#include "edit_log_feed.h"

namespace {

// A run that logs a line per row must not fill memory between two looks.
const int kMaxPending = 2000;

} // namespace

void LogFeed::add(int level, const QString& text)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (pending.size() >= kMaxPending) {
        ++droppedLines;
        return;
    }
    pending.append(Line{level, text});
}

QVector<LogFeed::Line> LogFeed::take(long long* dropped)
{
    std::lock_guard<std::mutex> lock(mutex);
    QVector<Line> lines;
    lines.swap(pending);
    *dropped = droppedLines;
    droppedLines = 0;
    return lines;
}

// Standard error of dravik-run: log lines filtered by level and prefixed,
// the progress line, and messages that are always shown. Safe from any
// thread.
#pragma once

#include <QString>

namespace console {

// Installs the host's log sink and a Qt message handler; lines up to
// maxLevel are shown. progressInPlace: the progress line is redrawn in place
// (standard error is a terminal) instead of written one per line.
void install(int maxLevel, bool progressInPlace);

// The highest level shown.
int shownLevel();

// A log line at the level, when the level is shown.
void log(int level, const QString& text);
// "ERROR: " and the text, whatever the level.
void error(const QString& text);
// Shows the progress line; redrawn in place or written as its own line.
void progress(const QString& text);
// Takes a progress line drawn in place off the screen.
void endProgress();

} // namespace console

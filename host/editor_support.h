// Helpers the action descriptors and editors use.
#pragma once

#include <QString>
#include <QStringList>

class QPixmap;

// Renders the SVG resource into *cache at size x size pixels, once per size;
// slot remembers the size rendered (a per-type static pointer, initially null).
QPixmap* renderSVG(double size, const QString& resourcePath, QPixmap* cache, void** slot);
// Opens the help page under the base address of the setting "help/baseUrl"
// (organisation "Dravik", application "dravikcore"); without a setting, logs
// the page name at level 3.
void openHelp(const QString& page, const QString& anchor);
// The names joined by ", ", cut to at most maxLength characters with "...".
QString stringFromStringList(const QStringList& list, int maxLength);

// What the writer learns from the server's description of its table: the
// columns whose values go out as they stand.
#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>

// The names of the array and tuple columns in the answer to "DESCRIBE TABLE
// ... FORMAT TabSeparated" (a name and a type per line, then other fields).
QSet<QString> compositeColumns(const QByteArray& description);

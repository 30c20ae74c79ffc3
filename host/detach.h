// An unshared copy of a text, for handing it to another thread.
#pragma once

#include <QString>

// An unshared copy of the text: the other thread owns its own data and never
// touches the reference count of this one's.
QString detach(const QString& text);

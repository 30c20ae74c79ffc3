// Qt texts in test failure messages: quoted, a null text as (null), line
// breaks, tabs, other controls and non-ASCII characters escaped so that what
// differs is visible. Found by gtest through the types' namespace.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <ostream>

void PrintTo(const QString& s, std::ostream* os);
void PrintTo(const QStringList& list, std::ostream* os);
void PrintTo(const QByteArray& bytes, std::ostream* os);

// Column names in the statements the writers generate. Functions returning
// bool return true when they worked.
#pragma once

#include <QString>
#include <QStringList>

// A double quote, the name with every double quote doubled, a double quote.
QString quoteIdentifier(const QString& name);

// Checks the names in order: true when every name is accepted, else logs the
// first problem at level 1 and returns false. Without allowStrangeChars a name
// may not hold a blank, "-", an apostrophe or a double quote; no name may be
// "key" in any letter case.
[[nodiscard]] bool acceptColumnNames(bool allowStrangeChars, const QStringList& names);

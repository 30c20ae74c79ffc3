#include "table_reference.h"

bool isReferenceBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r');
}

bool isTableReference(const QString& text, int mostParts, ReadName readName)
{
    int i = 0;
    const int n = text.size();
    for (int part = 0; part < mostParts; ++part) {
        while (i < n && isReferenceBlank(text[i]))
            ++i;
        if (!readName(text, i))
            return false;
        while (i < n && isReferenceBlank(text[i]))
            ++i;
        if (i == n)
            return true;
        if (text[i] != QLatin1Char('.'))
            return false;
        ++i;
    }
    return false;
}

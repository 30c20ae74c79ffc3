#include "table_reference.h"

bool isReferenceBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r');
}

void skipReferenceBlanks(const QString& text, int& i)
{
    while (i < text.size() && isReferenceBlank(text[i]))
        ++i;
}

bool readQualifiedName(const QString& text, int& i, int mostParts, ReadName readName)
{
    for (int part = 0; part < mostParts; ++part) {
        skipReferenceBlanks(text, i);
        if (!readName(text, i))
            return false;
        skipReferenceBlanks(text, i);
        if (i == text.size() || text[i] != QLatin1Char('.') || part + 1 == mostParts)
            return true;
        ++i;
    }
    return true;
}

bool isTableReference(const QString& text, int mostParts, ReadName readName)
{
    int i = 0;
    return readQualifiedName(text, i, mostParts, readName) && i == text.size();
}

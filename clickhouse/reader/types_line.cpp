#include "types_line.h"

namespace {

bool isNameStart(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool isNamePart(char c)
{
    return isNameStart(c) || (c >= '0' && c <= '9');
}

bool isTypeName(const char* begin, const char* end)
{
    if (begin == end || !isNameStart(*begin))
        return false;
    const char* p = begin + 1;
    while (p != end && isNamePart(*p))
        ++p;
    return p == end || (*p == '(' && end - p >= 2 && end[-1] == ')');
}

} // namespace

bool isTypesLine(const char* begin, const char* end, int columnCount)
{
    int fields = 0;
    const char* field = begin;
    for (const char* p = begin;; ++p) {
        if (p == end || *p == '\t') {
            if (!isTypeName(field, p) || ++fields > columnCount)
                return false;
            if (p == end)
                break;
            field = p + 1;
        }
    }
    return fields == columnCount;
}

#include "statement_end.h"

namespace {

bool isIdentifierChar(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c >= 0x80;
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// The length of a dollar quote's opening tag ("$", an optional name, "$")
// at i, or 0.
int dollarTag(const QByteArray& s, int i)
{
    const int n = s.size();
    int j = i + 1;
    if (j < n && (unsigned char)s[j] >= '0' && (unsigned char)s[j] <= '9')
        return 0; // $1: a parameter
    while (j < n && isIdentifierChar((unsigned char)s[j]) && s[j] != '$')
        ++j;
    return j < n && s[j] == '$' ? j - i + 1 : 0;
}

} // namespace

int statementEnd(const QByteArray& s)
{
    const int n = s.size();
    int end = 0; // after the last token
    int i = 0;
    while (i < n) {
        const char c = s[i];
        if (isSpace(c) || c == ';') {
            ++i;
            continue;
        }
        if (c == '-' && i + 1 < n && s[i + 1] == '-') {
            // As the server reads it: a line comment ends at either line end.
            while (i < n && s[i] != '\n' && s[i] != '\r')
                ++i;
            continue;
        }
        if (c == '/' && i + 1 < n && s[i + 1] == '*') {
            int depth = 1;
            i += 2;
            while (i < n && depth > 0) {
                if (s[i] == '/' && i + 1 < n && s[i + 1] == '*') {
                    ++depth;
                    i += 2;
                } else if (s[i] == '*' && i + 1 < n && s[i + 1] == '/') {
                    --depth;
                    i += 2;
                } else {
                    ++i;
                }
            }
            if (depth > 0)
                return n;
            continue;
        }
        if (c == '\'' || c == '"') {
            // E'...' takes backslash escapes; '' and "" are the quote itself.
            const bool escapes = c == '\'' && i > 0 && (s[i - 1] == 'E' || s[i - 1] == 'e')
                && (i < 2 || !isIdentifierChar((unsigned char)s[i - 2]));
            ++i;
            bool closed = false;
            while (i < n) {
                if (escapes && s[i] == '\\') {
                    i += 2;
                    continue;
                }
                if (s[i] == c) {
                    if (i + 1 < n && s[i + 1] == c) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                ++i;
            }
            if (!closed)
                return n;
            end = i;
            continue;
        }
        if (c == '$' && (i == 0 || !isIdentifierChar((unsigned char)s[i - 1]))) {
            const int tag = dollarTag(s, i);
            if (tag > 0) {
                const int close = s.indexOf(s.mid(i, tag), i + tag);
                if (close < 0)
                    return n;
                i = close + tag;
                end = i;
                continue;
            }
        }
        ++i;
        end = i;
    }
    return end;
}

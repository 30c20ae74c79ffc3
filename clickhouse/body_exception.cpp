/*
 * Recognises server errors in a response body, either by the fixed text at the start of a line or
 * by a marker built from a tag that the response names. The line functions take pointer ranges, so
 * a line needs no terminating zero.
 */
#include "body_exception.h"

#include <cstring>

namespace {

bool startsWith(const char* p, const char* end, const char* text)
{
    const size_t n = std::strlen(text);
    // The length is compared first, so memcmp does not read past end.
    return size_t(end - p) >= n && std::memcmp(p, text, n) == 0;
}

} // namespace

bool looksLikeServerException(const char* begin, const char* end)
{
    const char* p = begin;
    if (!startsWith(p, end, "Code: "))
        return false;
    p += 6;
    const char* digits = p;
    while (p != end && *p >= '0' && *p <= '9')
        ++p;
    // At least one digit is needed: "Code: abc" is ordinary data.
    if (p == digits)
        return false;
    return startsWith(p, end, ", e.displayText() = DB::Exception:") || startsWith(p, end, ". DB::Exception:") ||
           startsWith(p, end, ", e.displayText() = ");
}

const char* findExceptionMarker(const char* begin, const char* end, const QByteArray& tag)
{
    if (tag.isEmpty())
        return nullptr;
    const QByteArray marker = "__exception__" + tag;
    const QByteArray line = QByteArray::fromRawData(begin, int(end - begin));
    const int at = line.indexOf(marker);
    return at < 0 ? nullptr : begin + at;
}

QByteArray taggedExceptionMessage(const QByteArray& afterMarker, const QByteArray& tag)
{
    QByteArray text = afterMarker;
    const QByteArray closing = ' ' + tag + "__exception__";
    const int close = text.lastIndexOf(closing);
    if (close >= 0) {
        // Cuts from the line feed before the closing line: "boom\n4 abc__exception__" with tag
        // "abc" leaves "boom". Without a line feed, the text is only the closing line and the
        // message is empty.
        int lineStart = text.lastIndexOf('\n', close);
        text.truncate(lineStart < 0 ? 0 : lineStart);
    }
    return text.trimmed();
}

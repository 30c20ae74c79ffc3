#include "utf8.h"

#include "host/text_cell.h"

#include <cstdint>

namespace {

using cells::putUnit;
using cells::unitAt;

inline bool isContinuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

} // namespace

namespace utf8 {

long decode(const char* src, size_t n, char* dest)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(src);
    const unsigned char* end = p + n;
    char* out = dest;
    while (p < end) {
        unsigned char c = *p;
        if (c < 0x80) {
            out[0] = char(c);
            out[1] = 0;
            out += 2;
            ++p;
            continue;
        }
        uint32_t cp;
        if (c >= 0xC2 && c <= 0xDF) {
            if (end - p < 2 || !isContinuation(p[1]))
                return -1;
            cp = (uint32_t(c & 0x1F) << 6) | (p[1] & 0x3F);
            p += 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            if (end - p < 3 || !isContinuation(p[1]) || !isContinuation(p[2]))
                return -1;
            cp = (uint32_t(c & 0x0F) << 12) | (uint32_t(p[1] & 0x3F) << 6) | (p[2] & 0x3F);
            if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))
                return -1;
            p += 3;
        } else if (c >= 0xF0 && c <= 0xF4) {
            if (end - p < 4 || !isContinuation(p[1]) || !isContinuation(p[2]) || !isContinuation(p[3]))
                return -1;
            cp = (uint32_t(c & 0x07) << 18) | (uint32_t(p[1] & 0x3F) << 12) | (uint32_t(p[2] & 0x3F) << 6)
                 | (p[3] & 0x3F);
            if (cp < 0x10000 || cp > 0x10FFFF)
                return -1;
            p += 4;
        } else {
            return -1;
        }
        if (cp >= 0x10000) {
            cp -= 0x10000;
            putUnit(out, 0xD800 + (cp >> 10));
            putUnit(out, 0xDC00 + (cp & 0x3FF));
        } else {
            putUnit(out, cp);
        }
    }
    return long((out - dest) / 2);
}

char* encode(const char* units, size_t count, char* dest, bool doubleQuotes)
{
    char* out = dest;
    for (size_t i = 0; i < count; ++i) {
        uint32_t u = unitAt(units, i);
        if (u < 0x80) {
            *out++ = char(u);
            if (u == '"' && doubleQuotes)
                *out++ = '"';
        } else if (u < 0x800) {
            *out++ = char(0xC0 | (u >> 6));
            *out++ = char(0x80 | (u & 0x3F));
        } else if (u >= 0xD800 && u <= 0xDBFF && i + 1 < count && unitAt(units, i + 1) >= 0xDC00
                   && unitAt(units, i + 1) <= 0xDFFF) {
            uint32_t cp = 0x10000 + ((u - 0xD800) << 10) + (unitAt(units, i + 1) - 0xDC00);
            ++i;
            *out++ = char(0xF0 | (cp >> 18));
            *out++ = char(0x80 | ((cp >> 12) & 0x3F));
            *out++ = char(0x80 | ((cp >> 6) & 0x3F));
            *out++ = char(0x80 | (cp & 0x3F));
        } else {
            if (u >= 0xD800 && u <= 0xDFFF)
                u = 0xFFFD;
            *out++ = char(0xE0 | (u >> 12));
            *out++ = char(0x80 | ((u >> 6) & 0x3F));
            *out++ = char(0x80 | (u & 0x3F));
        }
    }
    return out;
}

} // namespace utf8

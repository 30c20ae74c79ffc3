// BSTR strings to and from UTF-8: surrogate pairs for code points beyond
// U+FFFF, U+FFFD for bytes that are no UTF-8.
#include "string_text.h"

namespace cobolaccess {

BSTR stringFromUtf8(const std::string& text)
{
    std::u16string units;
    units.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        uint32_t cp = c;
        int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        if (c >= 0x80 && c < 0xC0)
            extra = -1;
        if (extra > 0) {
            cp = c & (0x3F >> extra);
            if (i + size_t(extra) >= text.size())
                extra = -1;
            for (int k = 1; extra > 0 && k <= extra; ++k) {
                const unsigned char n = static_cast<unsigned char>(text[i + size_t(k)]);
                if ((n & 0xC0) != 0x80) {
                    extra = -1;
                    break;
                }
                cp = (cp << 6) | (n & 0x3F);
            }
        }
        if (extra < 0) {
            units += char16_t(0xFFFD);
            ++i;
            continue;
        }
        i += size_t(extra) + 1;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            units += char16_t(0xD800 + (cp >> 10));
            units += char16_t(0xDC00 + (cp & 0x3FF));
        } else {
            units += char16_t(cp);
        }
    }
    BSTR s = allocString(uint32_t(units.size()));
    if (s)
        std::memcpy(s, units.data(), units.size() * 2);
    return s;
}

std::string utf8FromString(BSTR s)
{
    std::string out;
    if (!s)
        return out;
    uint32_t bytes;
    std::memcpy(&bytes, reinterpret_cast<char*>(s) - 4, 4);
    const uint32_t n = bytes / 2;
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t cp = s[i];
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000)
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[++i] - 0xDC00);
        if (cp < 0x80) {
            out += char(cp);
        } else if (cp < 0x800) {
            out += char(0xC0 | (cp >> 6));
            out += char(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += char(0xE0 | (cp >> 12));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        } else {
            out += char(0xF0 | (cp >> 18));
            out += char(0x80 | ((cp >> 12) & 0x3F));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

} // namespace cobolaccess

// UTF-8 and UTF-16 conversions of the stand-in; caller bytes are read through
// ByteReader only.
#include "text_codec.h"

#include "byte_reader.h"

namespace ocistandin {

namespace {

// Next code point of UTF-8 text at s[i]; invalid sequences give U+FFFD and move one byte.
uint32_t nextCodePoint(const unsigned char* s, size_t n, size_t& i)
{
    unsigned char c = s[i];
    if (c < 0x80) {
        ++i;
        return c;
    }
    int extra = (c >= 0xF0 && c < 0xF5) ? 3 : (c >= 0xE0) ? 2 : (c >= 0xC2 && c < 0xE0) ? 1 : -1;
    // The last continuation byte sits at i + extra, so a sequence cut off by the end of the text
    // is rejected before anything past n is read.
    if (extra < 0 || i + static_cast<size_t>(extra) >= n) {
        ++i;
        return 0xFFFD;
    }
    // The mask keeps the payload bits of the lead byte: 5, 4 or 3 of them for 1, 2 or 3
    // continuation bytes. E2 82 AC starts as 2, becomes 0x82 and ends as 0x20AC.
    uint32_t cp = c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        unsigned char cc = s[i + k];
        if ((cc & 0xC0) != 0x80) {
            // Only the lead byte is skipped, so the byte that broke the sequence is decoded in its
            // own right: C3 41 gives U+FFFD and then "A".
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (cc & 0x3F);
    }
    static const uint32_t minimum[4] = {0, 0x80, 0x800, 0x10000};
    // Rejects overlong forms, such as E0 80 80 for zero, as well as surrogates and values above
    // the Unicode range.
    if (cp < minimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) {
        ++i;
        return 0xFFFD;
    }
    i += extra + 1;
    return cp;
}

// Expects a code point up to 0x10FFFF that is no surrogate; callerTextToUtf8 replaces lone
// surrogates first. U+1F600 becomes F0 9F 98 80.
void appendUtf8(uint32_t cp, std::string& out)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

} // namespace

bool callerTextToUtf8(const void* data, size_t bytes, bool utf16, std::string& out, bool stopAtNul)
{
    out.clear();
    ByteReader in(data, bytes);
    // UTF-8 input is copied byte for byte without a check, so broken sequences stay in out until a
    // later conversion decodes them.
    if (!utf16) {
        const uint8_t* p = nullptr;
        in.take(in.size(), p);
        size_t n = 0;
        while (n < in.size() && (p[n] != 0 || !stopAtNul))
            ++n;
        out.assign(reinterpret_cast<const char*>(p), n);
        return true;
    }
    if (bytes % 2 != 0)
        return false;
    uint16_t u = 0;
    while (in.readU16(u)) {
        if (u == 0 && stopAtNul)
            break;
        uint32_t cp = u;
        if (u >= 0xD800 && u < 0xDC00) {
            // Reads ahead on a copy, so that a unit which is not a low surrogate remains unread
            // and is handled by the next pass of the loop.
            ByteReader peek = in;
            uint16_t low = 0;
            if (peek.readU16(low) && low >= 0xDC00 && low < 0xE000) {
                in = peek;
                // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200, which is 0x1F600.
                cp = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
            } else {
                cp = 0xFFFD;
            }
        } else if (u >= 0xDC00 && u < 0xE000) {
            cp = 0xFFFD;
        }
        appendUtf8(cp, out);
    }
    return true;
}

void utf8ToUtf16(const char* s, size_t n, std::u16string& out)
{
    const auto* p = reinterpret_cast<const unsigned char*>(s);
    size_t i = 0;
    while (i < n) {
        uint32_t cp = nextCodePoint(p, n, i);
        if (cp >= 0x10000) {
            // The 20 bits left after the subtraction are split in two halves: 0x1F600 leaves
            // 0xF600, giving D83D and DE00.
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
}

// Counts with the same decoder utf8ToUtf16 uses, so the count matches its output for broken text
// too, where each rejected byte becomes one U+FFFD unit.
size_t utf16Length(const char* s, size_t n)
{
    const auto* p = reinterpret_cast<const unsigned char*>(s);
    size_t i = 0, units = 0;
    while (i < n)
        units += nextCodePoint(p, n, i) >= 0x10000 ? 2 : 1;
    return units;
}

size_t callerTextBytes(const char* s, size_t n, bool utf16)
{
    return utf16 ? 2 * utf16Length(s, n) : n;
}

size_t writeCallerText(const char* s, size_t n, bool utf16, void* buf, size_t capacity, bool nulTerminate,
                       bool& fits)
{
    auto* out = static_cast<unsigned char*>(buf);
    size_t nul = nulTerminate ? (utf16 ? 2 : 1) : 0;
    fits = true;
    if (capacity < nul) {
        fits = n == 0 && nul == 0;
        return 0;
    }
    // The terminator's bytes are set aside first. With UTF-16, a capacity of 5 and a NUL, room is
    // 3: of "AB" only "A" is written, and fits becomes false.
    size_t room = capacity - nul;
    size_t written = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(s);
    size_t i = 0;
    if (utf16) {
        // ASCII goes one byte to one code unit, without decoding.
        while (i < n && p[i] < 0x80 && written + 2 <= room) {
            const uint16_t unit = p[i++];
            std::memcpy(out + written, &unit, 2);
            written += 2;
        }
    }
    while (i < n) {
        size_t start = i;
        uint32_t cp = nextCodePoint(p, n, i);
        if (utf16) {
            size_t need = cp >= 0x10000 ? 4 : 2;
            // A surrogate pair needs its 4 bytes together, so half a pair is never written.
            if (written + need > room) {
                fits = false;
                break;
            }
            uint16_t units[2];
            if (cp >= 0x10000) {
                cp -= 0x10000;
                units[0] = static_cast<uint16_t>(0xD800 + (cp >> 10));
                units[1] = static_cast<uint16_t>(0xDC00 + (cp & 0x3FF));
            } else {
                units[0] = static_cast<uint16_t>(cp);
            }
            std::memcpy(out + written, units, need);
            written += need;
        } else {
            // UTF-8 output copies the source bytes, not the decoded value. Decoding only finds
            // where a character ends, and an invalid byte passes through unchanged as a unit of
            // one.
            size_t need = i - start;
            if (written + need > room) {
                fits = false;
                break;
            }
            std::memcpy(out + written, p + start, need);
            written += need;
        }
    }
    // written never exceeds room, so the terminator fits directly behind the text.
    if (nul)
        std::memset(out + written, 0, nul);
    return written;
}

} // namespace ocistandin

#include "tsv_parser.h"

#include "common/cells.h"
#include "host/text_cell.h"

#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

using cells::putCodePoint;
using cells::putUnit;

inline bool isBlank(const unsigned char* unit)
{
    if (unit[1] != 0)
        return false;
    return unit[0] == '\t' || unit[0] == ' ' || unit[0] == '\n' || unit[0] == '\r';
}

// Decodes the character that starts with lead (already taken); p is after it.
// False when the bytes are not UTF-8: the lead byte then stands for its own
// value (a Latin-1 character) and the bytes after it are read as usual.
inline bool decodeMultiByte(unsigned char lead, const unsigned char*& p, const unsigned char* end,
                            unsigned char*& out)
{
    int more;
    uint32_t cp;
    if (lead >= 0xC0 && lead < 0xE0) {
        more = 1;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead < 0xF0) {
        more = 2;
        cp = lead & 0x0F;
    } else if (lead >= 0xF0 && lead < 0xF8) {
        more = 3;
        cp = lead & 0x07;
    } else {
        // A lone continuation byte or 11111xxx.
        putUnit(out, lead);
        return false;
    }
    const unsigned char* q = p;
    for (int i = 0; i < more; ++i) {
        // Cut by the end of the line, a field separator or an escape.
        if (q == end || (*q & 0xC0) != 0x80) {
            putUnit(out, lead);
            return false;
        }
        cp = (cp << 6) | (*q & 0x3F);
        ++q;
    }
    p = q;
    putCodePoint(out, cp);
    return true;
}

inline void markNotUtf8(unsigned char* notUtf8, int column, int columns)
{
    if (!notUtf8[column])
        notUtf8[column] = notUtf8[columns] = 1;
}

// Whether eight bytes are plain ASCII text: no high bit, no tab, no backslash.
inline bool plainAscii(uint64_t v)
{
    constexpr uint64_t ones = 0x0101010101010101ull;
    constexpr uint64_t highs = 0x8080808080808080ull;
    auto hasZeroByte = [](uint64_t x) { return ((x - ones) & ~x & highs) != 0; };
    return (v & highs) == 0 && !hasZeroByte(v ^ (ones * '\t')) && !hasZeroByte(v ^ (ones * '\\'));
}

// Copies runs of plain ASCII (most values are such) many bytes at a time.
inline void copyPlainAscii(const unsigned char*& p, const unsigned char* stop, unsigned char*& out)
{
#if defined(__SSE2__)
    const __m128i tab = _mm_set1_epi8('\t');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i zero = _mm_setzero_si128();
    while (stop - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i special = _mm_or_si128(_mm_cmpeq_epi8(v, tab), _mm_cmpeq_epi8(v, backslash));
        if (_mm_movemask_epi8(_mm_or_si128(v, special)) != 0)
            break;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(v, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), _mm_unpackhi_epi8(v, zero));
        out += 32;
        p += 16;
    }
#endif
    while (stop - p >= 8) {
        uint64_t v;
        std::memcpy(&v, p, 8);
        if (!plainAscii(v))
            return;
        for (int i = 0; i < 8; ++i) {
            out[2 * i] = p[i];
            out[2 * i + 1] = 0;
        }
        out += 16;
        p += 8;
    }
}

} // namespace

int parseTSVLine(const char* begin, const char* end, char* area, char** cells, int columns, bool trim,
                 const unsigned char* asItStands, unsigned char* notUtf8)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(begin);
    const unsigned char* const stop = reinterpret_cast<const unsigned char*>(end);
    unsigned char* out = reinterpret_cast<unsigned char*>(area) + 4;
    bool lineEnded = false;
    int c = 0;
    for (; c < columns && !lineEnded; ++c) {
        unsigned char* const text = out;
        bool isNull = false;
        const bool escaped = !asItStands || !asItStands[c];
        for (;;) {
            copyPlainAscii(p, stop, out);
            if (p == stop) {
                lineEnded = true;
                break;
            }
            unsigned char b = *p++;
            if (b == '\t')
                break;
            if (b != '\\' || (!escaped && !(out == text && p != stop && *p == 'N'))) {
                if (b < 0x80)
                    putUnit(out, b);
                else if (!decodeMultiByte(b, p, stop, out) && notUtf8)
                    markNotUtf8(notUtf8, c, columns);
                continue;
            }
            if (p == stop) {
                putUnit(out, '\\');
                lineEnded = true;
                break;
            }
            b = *p++;
            switch (b) {
            case 't':
                putUnit(out, '\t');
                break;
            case 'b':
                putUnit(out, '\b');
                break;
            case 'f':
                putUnit(out, '\f');
                break;
            case 'n':
                putUnit(out, '\n');
                break;
            case 'r':
                putUnit(out, '\r');
                break;
            case 'v':
                putUnit(out, '\v');
                break;
            case '0':
                putUnit(out, 0);
                break;
            case 'N':
                if (out == text) {
                    isNull = true;
                    while (p != stop && *p != '\t')
                        ++p;
                    if (p == stop)
                        lineEnded = true;
                    else
                        ++p;
                } else {
                    putUnit(out, 'N');
                }
                break;
            default:
                if (b < 0x80)
                    putUnit(out, b);
                else if (!decodeMultiByte(b, p, stop, out) && notUtf8)
                    markNotUtf8(notUtf8, c, columns);
                break;
            }
            if (isNull)
                break;
        }
        if (isNull) {
            cells[c] = cells::nullText();
            out = text;
            continue;
        }
        unsigned char* first = text;
        if (trim) {
            while (out > first && isBlank(out - 2))
                out -= 2;
            while (first < out && isBlank(first))
                first += 2;
        }
        unsigned char* cell = cells::textCellBefore(first, size_t(out - first) / 2);
        if (!cell)
            return c;
        cells[c] = reinterpret_cast<char*>(cell);
        out += 4;
    }
    for (; c < columns; ++c)
        cells[c] = cells::nullText();
    return -1;
}

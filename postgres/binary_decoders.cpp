// Decoders of fixed binary layouts: numbers, addresses. Values are in network
// byte order and are trusted to have their type's size.
#include "text_cell_writer.h"
#include "value_decoders.h"

#include <cstring>

namespace pgdecode {

namespace {

// A value shorter than its type's size (no server sends one) is NULL.
inline bool shortValue(char** slot, int length, int size, char* nullCell)
{
    // A longer value is accepted, and the decoder reads just the leading bytes it needs.
    if (length >= size)
        return false;
    *slot = nullCell;
    return true;
}

// Takes at most 8 bytes. The cast to unsigned char keeps a byte such as FF from being
// sign-extended over the bits already gathered; 01 02 gives 258.
inline uint64_t readBig(const char* value, int bytes)
{
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | static_cast<unsigned char>(value[i]);
    return v;
}

// A number cell is 8 bytes holding a double in the host's own byte order. When the buffer has no
// space left, the slot gets the noRoom() marker instead.
inline void numberCell(RowBuffer& buffer, char** slot, double d)
{
    char* p = buffer.alloc(8);
    if (!p) {
        *slot = noRoom();
        return;
    }
    std::memcpy(p, &d, 8);
    *slot = p;
}

// Signed decimal of v into text (at least 20 + 1 bytes); returns the length.
int signedDecimal(int64_t v, char* text)
{
    char digits[20];
    int n = 0;
    // Negating in unsigned arithmetic also works for the smallest int64_t, whose positive
    // counterpart does not fit the signed type.
    uint64_t u = v < 0 ? 0 - uint64_t(v) : uint64_t(v);
    // Digits come out last first and are reversed below. The body runs at least once, so zero
    // gives "0".
    do {
        digits[n++] = char('0' + u % 10);
        u /= 10;
    } while (u);
    int len = 0;
    if (v < 0)
        text[len++] = '-';
    while (n)
        text[len++] = digits[--n];
    return len;
}

const char kHexDigits[] = "0123456789ABCDEF";

void macCell(RowBuffer& buffer, char** slot, const char* value, int length, int bytes)
{
    if (length < bytes) {
        *slot = cells::nullText();
        return;
    }
    // Eight bytes need 16 digits and 7 colons, 23 characters. No NUL is added, as asciiCell is
    // given the length.
    char text[3 * 8];
    int n = 0;
    for (int i = 0; i < bytes; ++i) {
        const unsigned char b = static_cast<unsigned char>(value[i]);
        if (i)
            text[n++] = ':';
        text[n++] = kHexDigits[b >> 4];
        text[n++] = kHexDigits[b & 15];
    }
    asciiCell(buffer, slot, text, n);
}

int appendDecimal(char* text, unsigned v)
{
    char digits[10];
    int n = 0;
    do {
        digits[n++] = char('0' + v % 10);
        v /= 10;
    } while (v);
    int len = 0;
    while (n)
        text[len++] = digits[--n];
    return len;
}

int appendHexWord(char* text, unsigned v)
{
    // Lower case without leading zeros, as the server writes IPv6 words.
    static const char lower[] = "0123456789abcdef";
    int len = 0;
    bool started = false;
    for (int shift = 12; shift >= 0; shift -= 4) {
        const unsigned nibble = (v >> shift) & 15;
        // Testing for shift 0 makes a zero word print as "0"; 0x0db8 prints as "db8".
        if (nibble || started || shift == 0) {
            text[len++] = lower[nibble];
            started = true;
        }
    }
    return len;
}

// The server's IPv6 text: the longest run of two or more zero words becomes
// "::", and an IPv4-compatible or -mapped address ends in dotted form.
int ipv6Text(const unsigned char* a, char* text)
{
    unsigned words[8];
    for (int i = 0; i < 8; ++i)
        words[i] = (unsigned(a[2 * i]) << 8) | a[2 * i + 1];
    int bestBase = -1, bestLen = 0, curBase = -1, curLen = 0;
    for (int i = 0; i < 8; ++i) {
        if (words[i] == 0) {
            if (curBase < 0) {
                curBase = i;
                curLen = 1;
            } else {
                ++curLen;
            }
        } else if (curBase >= 0) {
            // The strict comparison keeps the first of two equally long runs.
            if (bestBase < 0 || curLen > bestLen) {
                bestBase = curBase;
                bestLen = curLen;
            }
            curBase = -1;
        }
    }
    // A run that reaches the last word is not closed inside the loop, so it is compared here.
    if (curBase >= 0 && (bestBase < 0 || curLen > bestLen)) {
        bestBase = curBase;
        bestLen = curLen;
    }
    // A single zero word is written as "0", not shortened.
    if (bestBase >= 0 && bestLen < 2)
        bestBase = -1;

    int n = 0;
    for (int i = 0; i < 8; ++i) {
        if (bestBase >= 0 && i >= bestBase && i < bestBase + bestLen) {
            // The run writes one colon, and the word after it brings the second:
            // 2001:db8:0:0:0:0:0:1 has its run at words 2 to 6 and becomes 2001:db8::1.
            if (i == bestBase)
                text[n++] = ':';
            continue;
        }
        if (i)
            text[n++] = ':';
        if (i == 6 && bestBase == 0 && (bestLen == 6 || (bestLen == 5 && words[5] == 0xffff))) {
            for (int k = 12; k < 16; ++k) {
                if (k > 12)
                    text[n++] = '.';
                n += appendDecimal(text + n, a[k]);
            }
            return n;
        }
        n += appendHexWord(text + n, words[i]);
    }
    // No word follows a run at the end to supply the second colon, so it is added here; the
    // all-zero address becomes "::".
    if (bestBase >= 0 && bestBase + bestLen == 8)
        text[n++] = ':';
    return n;
}

} // namespace

void int2Number(RowBuffer& buffer, char** slot, const char* value, int length)
{
    if (shortValue(slot, length, 2, cells::nullNumber()))
        return;
    // Narrowing to 16 bits before the signed cast restores the sign: FF FE is 65534 unsigned and
    // becomes -2.
    numberCell(buffer, slot, double(int16_t(uint16_t(readBig(value, 2)))));
}

void int4Number(RowBuffer& buffer, char** slot, const char* value, int length)
{
    if (shortValue(slot, length, 4, cells::nullNumber()))
        return;
    numberCell(buffer, slot, double(int32_t(uint32_t(readBig(value, 4)))));
}

void int8Number(RowBuffer& buffer, char** slot, const char* value, int length)
{
    if (shortValue(slot, length, 8, cells::nullNumber()))
        return;
    // A double holds whole numbers exactly only up to 2^53, and larger ones are rounded; int8Text
    // keeps all digits.
    numberCell(buffer, slot, double(int64_t(readBig(value, 8))));
}

void int8Text(RowBuffer& buffer, char** slot, const char* value, int length)
{
    if (shortValue(slot, length, 8, cells::nullText()))
        return;
    char text[24];
    asciiCell(buffer, slot, text, signedDecimal(int64_t(readBig(value, 8)), text));
}

void uint4Integer(RowBuffer& buffer, char** slot, const char* value, int length)
{
    if (shortValue(slot, length, 4, cells::nullInteger()))
        return;
    // This cell is a 4-byte unsigned integer, not the 8-byte double of numberCell, so its null
    // marker differs as well.
    char* p = buffer.alloc(4);
    if (!p) {
        *slot = noRoom();
        return;
    }
    const uint32_t v = uint32_t(readBig(value, 4));
    std::memcpy(p, &v, 4);
    *slot = p;
}

void float4Number(RowBuffer& buffer, char** slot, const char* value, int length)
{
    if (shortValue(slot, length, 4, cells::nullNumber()))
        return;
    const uint32_t bits = uint32_t(readBig(value, 4));
    float f;
    // Copies the bit pattern rather than converting the integer's value: 3F C0 00 00 becomes 1.5.
    std::memcpy(&f, &bits, 4);
    numberCell(buffer, slot, double(f));
}

void float8Number(RowBuffer& buffer, char** slot, const char* value, int length)
{
    if (shortValue(slot, length, 8, cells::nullNumber()))
        return;
    const uint64_t bits = readBig(value, 8);
    double d;
    std::memcpy(&d, &bits, 8);
    numberCell(buffer, slot, d);
}

void mac6(RowBuffer& buffer, char** slot, const char* value, int length)
{
    macCell(buffer, slot, value, length, 6);
}

void mac8(RowBuffer& buffer, char** slot, const char* value, int length)
{
    macCell(buffer, slot, value, length, 8);
}

void inet(RowBuffer& buffer, char** slot, const char* value, int length)
{
    const unsigned char* v = reinterpret_cast<const unsigned char*>(value);
    char text[48];
    int n = 0;
    if (length >= 8 && v[0] == 2) {
        for (int k = 4; k < 8; ++k) {
            if (k > 4)
                text[n++] = '.';
            n += appendDecimal(text + n, v[k]);
        }
    } else if (length >= 20 && v[0] == 3) {
        n = ipv6Text(v + 4, text);
    } else {
        *slot = cells::nullText();
        return;
    }
    asciiCell(buffer, slot, text, n);
}

} // namespace pgdecode

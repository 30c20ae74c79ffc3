// Decoders of fixed binary layouts: numbers, addresses. Values are in network
// byte order; one shorter than its type's layout (no server sends one) is
// NULL.
#include "text_cell_writer.h"
#include "value_decoders.h"
#include "postgres/wire_reader.h"

#include <cstring>

namespace pgdecode {

namespace {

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
    uint64_t u = v < 0 ? 0 - uint64_t(v) : uint64_t(v);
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
    WireReader in(value, length);
    const unsigned char* address = in.bytes(size_t(bytes));
    if (!address) {
        *slot = cells::nullText();
        return;
    }
    char text[3 * 8];
    int n = 0;
    for (int i = 0; i < bytes; ++i) {
        const unsigned char b = address[i];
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
            if (bestBase < 0 || curLen > bestLen) {
                bestBase = curBase;
                bestLen = curLen;
            }
            curBase = -1;
        }
    }
    if (curBase >= 0 && (bestBase < 0 || curLen > bestLen)) {
        bestBase = curBase;
        bestLen = curLen;
    }
    if (bestBase >= 0 && bestLen < 2)
        bestBase = -1;

    int n = 0;
    for (int i = 0; i < 8; ++i) {
        if (bestBase >= 0 && i >= bestBase && i < bestBase + bestLen) {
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
    if (bestBase >= 0 && bestBase + bestLen == 8)
        text[n++] = ':';
    return n;
}

// A number cell of the big-endian integer of sizeof(T) bytes.
template <typename T>
void integerNumber(RowBuffer& buffer, char** slot, const char* value, int length)
{
    T v;
    if (!readWhole(value, length, &v)) {
        *slot = cells::nullNumber();
        return;
    }
    numberCell(buffer, slot, double(v));
}

} // namespace

void int2Number(RowBuffer& buffer, char** slot, const char* value, int length)
{
    integerNumber<int16_t>(buffer, slot, value, length);
}

void int4Number(RowBuffer& buffer, char** slot, const char* value, int length)
{
    integerNumber<int32_t>(buffer, slot, value, length);
}

void int8Number(RowBuffer& buffer, char** slot, const char* value, int length)
{
    integerNumber<int64_t>(buffer, slot, value, length);
}

void int8Text(RowBuffer& buffer, char** slot, const char* value, int length)
{
    int64_t v;
    if (!readWhole(value, length, &v)) {
        *slot = cells::nullText();
        return;
    }
    char text[24];
    asciiCell(buffer, slot, text, signedDecimal(v, text));
}

void uint4Integer(RowBuffer& buffer, char** slot, const char* value, int length)
{
    uint32_t v;
    if (!readWhole(value, length, &v)) {
        *slot = cells::nullInteger();
        return;
    }
    char* p = buffer.alloc(4);
    if (!p) {
        *slot = noRoom();
        return;
    }
    std::memcpy(p, &v, 4);
    *slot = p;
}

void float4Number(RowBuffer& buffer, char** slot, const char* value, int length)
{
    uint32_t bits;
    if (!readWhole(value, length, &bits)) {
        *slot = cells::nullNumber();
        return;
    }
    float f;
    std::memcpy(&f, &bits, 4);
    numberCell(buffer, slot, double(f));
}

void float8Number(RowBuffer& buffer, char** slot, const char* value, int length)
{
    uint64_t bits;
    if (!readWhole(value, length, &bits)) {
        *slot = cells::nullNumber();
        return;
    }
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
    // Family, netmask bits, whether it is a cidr, address length; then the
    // address.
    WireReader in(value, length);
    const unsigned char* head = in.bytes(4);
    const unsigned char* address = nullptr;
    if (head && head[0] == 2)
        address = in.bytes(4);
    else if (head && head[0] == 3)
        address = in.bytes(16);
    if (!address) {
        *slot = cells::nullText();
        return;
    }
    char text[48];
    int n = 0;
    if (head[0] == 2) {
        for (int k = 0; k < 4; ++k) {
            if (k > 0)
                text[n++] = '.';
            n += appendDecimal(text + n, address[k]);
        }
    } else {
        n = ipv6Text(address, text);
    }
    asciiCell(buffer, slot, text, n);
}

} // namespace pgdecode

// Binary numeric values: base-10000 digits with weight, sign and display
// scale, written as decimal text or read back as a double.
#include "number_parsers.h"
#include "text_cell_writer.h"
#include "value_decoders.h"
#include "postgres/wire_reader.h"

#include <cstring>
#include <limits>

namespace pgdecode {

namespace {

constexpr uint16_t kNegative = 0x4000;
constexpr uint16_t kNaN = 0xC000;
constexpr uint16_t kPlusInfinity = 0xD000;
constexpr uint16_t kMinusInfinity = 0xF000;

struct Numeric {
    int digits = 0;
    int weight = 0;
    uint16_t sign = 0;
    int scale = 0;
    WireReader digitBytes{nullptr, 0}; // the bytes after the header

    int digit(int k) const { return k < 0 || k >= digits ? 0 : digitBytes.peek<int16_t>(2 * size_t(k)); }
    // Upper bound of the text length.
    int maxLength() const { return 1 + (weight < 0 ? 1 : 4 * (weight + 1)) + (scale > 0 ? 1 + scale : 0); }
};

bool readNumeric(const char* value, int length, Numeric* n)
{
    WireReader in(value, length);
    int16_t digits, weight, scale;
    uint16_t sign;
    if (!in.read(&digits) || !in.read(&weight) || !in.read(&sign) || !in.read(&scale))
        return false;
    n->digits = digits;
    n->weight = weight;
    n->sign = sign;
    n->scale = scale < 0 ? 0 : scale;
    n->digitBytes = in;
    if (n->digits < 0 || size_t(n->digits) * 2 > in.left())
        n->digits = int(in.left() / 2);
    // Base-10000 digits only: anything else is no numeric a server sends.
    for (int k = 0; k < n->digits; ++k)
        if (unsigned(n->digit(k)) > 9999)
            return false;
    return true;
}

// The special values' texts, or null.
const char* specialText(uint16_t sign)
{
    switch (sign) {
    case kNaN:
        return "NaN";
    case kPlusInfinity:
        return "Infinity";
    case kMinusInfinity:
        return "-Infinity";
    default:
        return nullptr;
    }
}

// Writes the decimal text; out must hold maxLength() characters.
template <typename Out>
Out* writeNumeric(const Numeric& n, Out* out)
{
    if (n.sign == kNegative)
        *out++ = '-';
    if (n.weight < 0) {
        *out++ = '0';
    } else {
        for (int k = 0; k <= n.weight; ++k) {
            int d = n.digit(k);
            if (k == 0) {
                char group[4];
                int len = 0;
                do {
                    group[len++] = char('0' + d % 10);
                    d /= 10;
                } while (d);
                while (len)
                    *out++ = group[--len];
            } else {
                out[0] = char('0' + d / 1000 % 10);
                out[1] = char('0' + d / 100 % 10);
                out[2] = char('0' + d / 10 % 10);
                out[3] = char('0' + d % 10);
                out += 4;
            }
        }
    }
    if (n.scale > 0) {
        *out++ = '.';
        int written = 0;
        for (int k = n.weight + 1; written < n.scale; ++k) {
            const int d = n.digit(k);
            const char group[4] = {char('0' + d / 1000 % 10), char('0' + d / 100 % 10), char('0' + d / 10 % 10),
                                   char('0' + d % 10)};
            for (int j = 0; j < 4 && written < n.scale; ++j, ++written)
                *out++ = group[j];
        }
    }
    return out;
}

} // namespace

void numericText(RowBuffer& buffer, char** slot, const char* value, int length)
{
    Numeric n;
    if (!readNumeric(value, length, &n)) {
        *slot = cells::nullText();
        return;
    }
    if (const char* special = specialText(n.sign)) {
        asciiCell(buffer, slot, special, int(std::strlen(special)));
        return;
    }
    TextCell cell = reserveText(buffer, slot, uint32_t(n.maxLength()));
    if (!cell.units)
        return;
    // Digits go to the upper half of the room first, then are widened in place
    // from the front: each unit lands at or before its digit.
    char* ascii = cell.units + n.maxLength();
    char* end = writeNumeric(n, ascii);
    char* out = cell.units;
    for (const char* c = ascii; c < end; ++c)
        putUnit(out, static_cast<unsigned char>(*c));
    finishText(slot, cell, out);
}

void numericNumber(RowBuffer& buffer, char** slot, const char* value, int length)
{
    Numeric n;
    if (!readNumeric(value, length, &n)) {
        *slot = cells::nullNumber();
        return;
    }
    double d;
    switch (n.sign) {
    case kNaN: {
        const uint64_t bits = 0xFFF8000000000000ull;
        std::memcpy(&d, &bits, 8);
        break;
    }
    case kPlusInfinity:
        d = std::numeric_limits<double>::infinity();
        break;
    case kMinusInfinity:
        d = -std::numeric_limits<double>::infinity();
        break;
    default: {
        // The text is written behind the cell in the same allocation when it
        // does not fit on the stack.
        constexpr int kStack = 512;
        char stackText[kStack];
        const int max = n.maxLength();
        char* cell = buffer.alloc(max > kStack ? 8 + size_t(max) : 8);
        if (!cell) {
            *slot = noRoom();
            return;
        }
        char* text = max > kStack ? cell + 8 : stackText;
        const char* end = writeNumeric(n, text);
        bool ok;
        d = pgnumber::parseDoubleLatin1(text, int(end - text), &ok);
        std::memcpy(cell, &d, 8);
        *slot = cell;
        return;
    }
    }
    char* cell = buffer.alloc(8);
    if (!cell) {
        *slot = noRoom();
        return;
    }
    std::memcpy(cell, &d, 8);
    *slot = cell;
}

} // namespace pgdecode

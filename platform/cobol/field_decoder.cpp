// Field decoding, one small function per storage form. Digits are gathered as
// characters, so any number of them is exact; then the sign, the decimal
// point and the scaling zeros are placed around them.
#include "field_decoder.h"

#include "ebcdic_table.h"

#include <cstdio>

namespace cobolaccess {

namespace {

std::string hexByte(uint8_t b)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", b);
    return text;
}

HRESULT bad(const FieldLayout& field, std::string* error, const std::string& why)
{
    *error = "field " + field.name + ": " + why;
    return COBOL_E_BADDATA;
}

// Writes the number of digits[0..count) (characters '0' to '9') with its sign
// and scale into a new string.
HRESULT formatNumber(const char* digits, size_t count, bool negative, int scale, BSTR* out)
{
    size_t first = 0;
    while (first < count && digits[first] == '0')
        ++first;
    const size_t significant = count - first;
    const size_t zeros = scale < 0 ? size_t(-scale) : 0;
    const size_t fraction = scale > 0 ? size_t(scale) : 0;
    BSTR s = allocString(uint32_t(significant + zeros + fraction + 3));
    if (!s)
        return E_OUTOFMEMORY;
    size_t n = 0;
    if (negative && significant)
        s[n++] = u'-';
    if (fraction == 0) {
        if (!significant)
            s[n++] = u'0';
        for (size_t i = first; i < count; ++i)
            s[n++] = char16_t(digits[i]);
        if (significant)
            for (size_t i = 0; i < zeros; ++i)
                s[n++] = u'0';
    } else {
        if (significant > fraction)
            for (size_t i = first; i < count - fraction; ++i)
                s[n++] = char16_t(digits[i]);
        else
            s[n++] = u'0';
        s[n++] = u'.';
        for (size_t i = significant; i < fraction; ++i)
            s[n++] = u'0';
        const size_t from = significant > fraction ? count - fraction : first;
        for (size_t i = from; i < count; ++i)
            s[n++] = char16_t(digits[i]);
    }
    setStringLength(s, uint32_t(n));
    *out = s;
    return S_OK;
}

HRESULT decodeText(const uint8_t* bytes, const FieldLayout& field, const FddOptions& options, BSTR* out)
{
    BSTR s = allocString(field.size);
    if (!s)
        return E_OUTOFMEMORY;
    if (options.alphabet == Alphabet::Ebcdic)
        for (uint32_t i = 0; i < field.size; ++i)
            s[i] = kEbcdicToUnicode[bytes[i]];
    else
        for (uint32_t i = 0; i < field.size; ++i)
            s[i] = bytes[i];
    *out = s;
    return S_OK;
}

// A digit byte: the value 0 to 9, or -1.
inline int digitOf(uint8_t b, Alphabet alphabet)
{
    const uint8_t zero = alphabet == Alphabet::Ebcdic ? 0xF0 : '0';
    return b >= zero && b <= zero + 9 ? b - zero : -1;
}

// A digit that carries the sign: the digit, or -1; *negative set.
int overpunchOf(uint8_t b, const FddOptions& options, bool* negative)
{
    *negative = false;
    if (options.alphabet == Alphabet::Ebcdic) {
        const int zone = b >> 4;
        const int digit = b & 0x0F;
        if (digit > 9)
            return -1;
        if (zone == 0xC || zone == 0xA || zone == 0xE || zone == 0xF)
            return digit;
        if (zone == 0xD || zone == 0xB) {
            *negative = true;
            return digit;
        }
        return -1;
    }
    if (b >= '0' && b <= '9')
        return b - '0';
    if (options.overpunch == Overpunch::Ascii) {
        if (b >= 0x70 && b <= 0x79) {
            *negative = true;
            return b - 0x70;
        }
        return -1;
    }
    if (b == '{')
        return 0;
    if (b >= 'A' && b <= 'I')
        return b - 'A' + 1;
    *negative = true;
    if (b == '}')
        return 0;
    if (b >= 'J' && b <= 'R')
        return b - 'J' + 1;
    return -1;
}

HRESULT decodeDisplay(const uint8_t* bytes, const FieldLayout& field, const FddOptions& options, BSTR* out,
                      std::string* error)
{
    const uint8_t blank = options.alphabet == Alphabet::Ebcdic ? 0x40 : 0x20;
    uint32_t blanks = 0;
    while (blanks < field.size && bytes[blanks] == blank)
        ++blanks;
    if (blanks == field.size) {
        // Blanks only: no number was ever stored here.
        *out = allocString(0);
        return *out ? S_OK : E_OUTOFMEMORY;
    }
    uint32_t from = 0;
    uint32_t to = field.size; // digit bytes [from, to)
    bool negative = false;
    if (field.isSigned && field.signSeparate) {
        const uint32_t at = field.signLeading ? 0 : field.size - 1;
        const uint8_t plus = options.alphabet == Alphabet::Ebcdic ? 0x4E : '+';
        const uint8_t minus = options.alphabet == Alphabet::Ebcdic ? 0x60 : '-';
        if (bytes[at] == minus)
            negative = true;
        else if (bytes[at] != plus)
            return bad(field, error, "the sign byte " + hexByte(bytes[at]) + " is neither '+' nor '-'");
        if (field.signLeading)
            from = 1;
        else
            to = field.size - 1;
    }
    char digits[64];
    char* text = field.digits <= sizeof digits ? digits : nullptr;
    std::string big;
    if (!text) {
        big.resize(field.digits);
        text = &big[0];
    }
    const uint32_t signAt = field.signLeading ? from : to - 1;
    for (uint32_t i = from; i < to; ++i) {
        int d;
        if (field.isSigned && !field.signSeparate && i == signAt) {
            d = overpunchOf(bytes[i], options, &negative);
            if (d < 0)
                return bad(field, error, "the byte " + hexByte(bytes[i]) + " at position " + std::to_string(i + 1) +
                                             " is no digit with a sign");
        } else {
            d = digitOf(bytes[i], options.alphabet);
            if (d < 0)
                return bad(field, error, "the byte " + hexByte(bytes[i]) + " at position " + std::to_string(i + 1) +
                                             " is not a digit");
        }
        text[i - from] = char('0' + d);
    }
    return formatNumber(text, to - from, negative, field.scale, out);
}

HRESULT decodePacked(const uint8_t* bytes, const FieldLayout& field, BSTR* out, std::string* error)
{
    // The layout comes from a copybook; one that no picture can give is refused
    // here too rather than read outside the field or the digit buffer.
    if (field.size == 0 || field.size > 40)
        return bad(field, error, "a packed field of " + std::to_string(field.size) + " bytes");
    const uint32_t nibbles = field.size * 2 - 1; // digit nibbles; the last one is the sign
    const uint8_t signNibble = bytes[field.size - 1] & 0x0F;
    bool negative;
    if (signNibble == 0xC || signNibble == 0xA || signNibble == 0xE || signNibble == 0xF)
        negative = false;
    else if (signNibble == 0xD || signNibble == 0xB)
        negative = true;
    else
        return bad(field, error, "the sign nibble 0x" + hexByte(signNibble).substr(3) + " of byte " +
                                     std::to_string(field.size) + " is not a packed sign");
    char digits[80];
    for (uint32_t i = 0; i < nibbles; ++i) {
        const uint8_t b = bytes[i / 2];
        const uint8_t nibble = i % 2 ? b & 0x0F : b >> 4;
        if (nibble > 9)
            return bad(field, error, "the nibble 0x" + hexByte(nibble).substr(3) + " of byte " +
                                         std::to_string(i / 2 + 1) + " is not a digit");
        digits[i] = char('0' + nibble);
    }
    // An even number of digits leaves the first nibble over; it must be 0.
    if (nibbles > field.digits && digits[0] != '0')
        return bad(field, error, "the first nibble holds a digit beyond the picture");
    if (negative && !field.isSigned)
        return bad(field, error, "a negative sign in a field without S in its picture");
    return formatNumber(digits, nibbles, negative, field.scale, out);
}

HRESULT decodeBinary(const uint8_t* bytes, const FieldLayout& field, BSTR* out)
{
    const bool bigEndian = field.storage == Storage::Binary;
    uint64_t raw = 0;
    for (uint32_t i = 0; i < field.size; ++i)
        raw = (raw << 8) | bytes[bigEndian ? i : field.size - 1 - i];
    bool negative = false;
    if (field.isSigned && field.size < 8 && (raw >> (field.size * 8 - 1)) & 1)
        raw |= ~uint64_t(0) << (field.size * 8);
    if (field.isSigned && (raw >> 63)) {
        negative = true;
        raw = ~raw + 1;
    }
    char digits[20];
    int n = 20;
    do {
        digits[--n] = char('0' + raw % 10);
        raw /= 10;
    } while (raw);
    return formatNumber(digits + n, size_t(20 - n), negative, field.scale, out);
}

} // namespace

HRESULT decodeField(const FieldLayout& field, const ByteReader& record, const FddOptions& options, BSTR* out,
                    std::string* error)
{
    *out = nullptr;
    const uint8_t* bytes = record.span(field.offset, field.size);
    if (!bytes)
        return bad(field, error, "the field lies beyond the end of the record");
    switch (field.storage) {
    case Storage::Text:
        return decodeText(bytes, field, options, out);
    case Storage::Display:
        return decodeDisplay(bytes, field, options, out, error);
    case Storage::Packed:
        return decodePacked(bytes, field, out, error);
    case Storage::Binary:
    case Storage::NativeBinary:
        return decodeBinary(bytes, field, out);
    }
    return E_UNEXPECTED;
}

} // namespace cobolaccess

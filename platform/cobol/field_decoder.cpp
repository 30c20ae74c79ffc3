// Field decoding, one small function per storage form. Digits are gathered as
// characters, so any number of them is exact; then the sign, the decimal
// point and the scaling zeros are placed around them.
#include "field_decoder.h"

#include "code_page.h"
#include "ebcdic_table.h"

#include <charconv>
#include <cfloat>
#include <cmath>
#include <cstdio>

namespace cobolaccess {

namespace {

std::string hexByte(uint8_t b)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", b);
    return text;
}

// Puts the field's name before the reason and returns the code, so a decoder can report and leave
// in one statement.
HRESULT bad(const FieldLayout& field, std::string* error, const std::string& why)
{
    *error = "field " + field.name + ": " + why;
    return COBOL_E_BADDATA;
}

// Writes the number of digits[0..count) (characters '0' to '9') with its sign
// and scale into a new string.
HRESULT formatNumber(const char* digits, size_t count, bool negative, int scale, BSTR* out)
{
    // Leading zeros are dropped first, then put back only where the scale needs them. Digits
    // "0012345" with scale 2 give "123.45", "005" with scale 3 gives "0.005", and "12" with scale
    // -2 gives "1200".
    size_t first = 0;
    while (first < count && digits[first] == '0')
        ++first;
    const size_t significant = count - first;
    const size_t zeros = scale < 0 ? size_t(-scale) : 0;
    const size_t fraction = scale > 0 ? size_t(scale) : 0;
    // The 3 covers a minus sign, a zero before the point and the point itself. The sum is an upper
    // limit; setStringLength cuts the string to what was written.
    BSTR s = allocString(uint32_t(significant + zeros + fraction + 3));
    if (!s)
        return E_OUTOFMEMORY;
    size_t n = 0;
    // Zero gets no sign, so a stored negative zero comes out as "0" or, with scale 2, as "0.00".
    if (negative && significant)
        s[n++] = u'-';
    if (fraction == 0) {
        if (!significant)
            s[n++] = u'0';
        for (size_t i = first; i < count; ++i)
            s[n++] = char16_t(digits[i]);
        // Scaling zeros are left out for zero, which would otherwise read "000" with scale -2.
        if (significant)
            for (size_t i = 0; i < zeros; ++i)
                s[n++] = u'0';
    } else {
        // With no more digits than decimal places nothing stands before the point, so a single "0"
        // is written there.
        if (significant > fraction)
            for (size_t i = first; i < count - fraction; ++i)
                s[n++] = char16_t(digits[i]);
        else
            s[n++] = u'0';
        s[n++] = u'.';
        // Fills the places between the point and the first digit: one significant digit with scale
        // 3 needs two zeros.
        for (size_t i = significant; i < fraction; ++i)
            s[n++] = u'0';
        // The fraction starts at the last `fraction` digits, or at the first significant digit
        // when the whole part is empty. For zero, first equals count and the loop adds nothing.
        const size_t from = significant > fraction ? count - fraction : first;
        for (size_t i = from; i < count; ++i)
            s[n++] = char16_t(digits[i]);
    }
    setStringLength(s, uint32_t(n));
    *out = s;
    return S_OK;
}

HRESULT decodeText(const uint8_t* bytes, uint32_t size, const FddOptions& options, BSTR* out)
{
    // A converter takes precedence over the character table, and the table over the alphabet. With
    // none of these and the ASCII alphabet, each byte becomes the code point of the same number,
    // so bytes from 0x80 up read as Latin-1.
    if (options.converter)
        return convertText(options, bytes, size, out);
    BSTR s = allocString(size);
    if (!s)
        return E_OUTOFMEMORY;
    if (!options.charTable.empty())
        for (uint32_t i = 0; i < size; ++i)
            s[i] = options.charTable[bytes[i]];
    else if (options.alphabet == Alphabet::Ebcdic)
        for (uint32_t i = 0; i < size; ++i)
            s[i] = kEbcdicToUnicode[bytes[i]];
    else
        for (uint32_t i = 0; i < size; ++i)
            s[i] = bytes[i];
    *out = s;
    return S_OK;
}

// Two bytes a character; a character cut by the end of a short record is left out.
HRESULT decodeNational(const uint8_t* bytes, uint32_t size, bool bigEndian, BSTR* out)
{
    const uint32_t n = size / 2;
    BSTR s = allocString(n);
    if (!s)
        return E_OUTOFMEMORY;
    for (uint32_t i = 0; i < n; ++i)
        s[i] = bigEndian ? char16_t(bytes[2 * i] << 8 | bytes[2 * i + 1])
                         : char16_t(bytes[2 * i + 1] << 8 | bytes[2 * i]);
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
        // The high half-byte gives the sign and the low one the digit: 0xC5 is +5 and 0xD5 is -5.
        // Zone 0xF, a plain digit, counts as positive.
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
        // 'p' to 'y' stand for -0 to -9, so 0x73 is -3; positive digits were already taken as
        // plain digits above.
        if (b >= 0x70 && b <= 0x79) {
            *negative = true;
            return b - 0x70;
        }
        return -1;
    }
    // '{' and 'A' to 'I' are +0 to +9, '}' and 'J' to 'R' are -0 to -9, so 'C' is +3 and 'L' is
    // -3. The positive cases return before *negative is set.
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

// For a byte that is no signed digit: where it is one in the other ASCII
// convention, the key that reads it.
std::string otherOverpunch(uint8_t b, const FddOptions& options)
{
    if (options.alphabet == Alphabet::Ebcdic)
        return std::string();
    if (options.overpunch == Overpunch::Ascii && (b == '{' || b == '}' || (b >= 'A' && b <= 'R')))
        return std::string(": '") + char(b) + "' is a sign letter of the other convention, which " +
               "overpunch = ebcdic-letters reads";
    if (options.overpunch == Overpunch::EbcdicLetters && b >= 0x70 && b <= 0x79)
        return std::string(": '") + char(b) + "' is a sign of the other convention, which overpunch = ascii reads";
    return std::string();
}

// The digits of a number with its sign, before its scale is placed.
struct Digits {
    // Large enough for the 79 digits of a 40-byte packed field and the 39 of a 16-byte binary one;
    // displayDigits checks its own length before writing. There is no terminating zero, so count
    // must be used.
    char text[80];
    size_t count = 0;
    bool negative = false;
    bool none = false; // blanks only: no number was ever stored
};

HRESULT displayDigits(const uint8_t* bytes, const FieldLayout& field, const FddOptions& options, Digits* out,
                      std::string* error)
{
    const uint8_t blank = options.alphabet == Alphabet::Ebcdic ? 0x40 : 0x20;
    uint32_t blanks = 0;
    while (blanks < field.size && bytes[blanks] == blank)
        ++blanks;
    if (blanks == field.size) {
        out->none = true;
        return S_OK;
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
    if (to - from > sizeof out->text)
        return bad(field, error, "a zoned field of " + std::to_string(field.size) + " bytes");
    char* text = out->text;
    const uint32_t signAt = field.signLeading ? from : to - 1;
    const uint8_t point = options.alphabet == Alphabet::Ebcdic ? 0x4B : '.';
    uint32_t count = 0;
    for (uint32_t i = from; i < to; ++i) {
        if (field.pointAt >= 0 && i - from == uint32_t(field.pointAt)) {
            if (bytes[i] != point)
                return bad(field, error, "the byte " + hexByte(bytes[i]) + " at position " + std::to_string(i + 1) +
                                             " is not the picture's \".\"");
            continue;
        }
        int d;
        if (field.isSigned && !field.signSeparate && i == signAt) {
            d = overpunchOf(bytes[i], options, &negative);
            if (d < 0)
                return bad(field, error, "the byte " + hexByte(bytes[i]) + " at position " + std::to_string(i + 1) +
                                             " is no digit with a sign" + otherOverpunch(bytes[i], options));
        } else {
            d = digitOf(bytes[i], options.alphabet);
            if (d < 0)
                return bad(field, error, "the byte " + hexByte(bytes[i]) + " at position " + std::to_string(i + 1) +
                                             " is not a digit");
        }
        text[count++] = char('0' + d);
    }
    out->count = count;
    out->negative = negative;
    return S_OK;
}

HRESULT packedDigits(const uint8_t* bytes, const FieldLayout& field, Digits* out, std::string* error)
{
    // The layout comes from a copybook; one that no picture can give is refused
    // here too rather than read outside the field or the digit buffer.
    if (field.size == 0 || field.size > 40)
        return bad(field, error, "a packed field of " + std::to_string(field.size) + " bytes");
    // Three bytes hold five digits and a sign: 0x12 0x34 0x5D gives "12345" and negative, which
    // scale 2 turns into "-123.45".
    const uint32_t nibbles = field.size * 2 - 1; // digit nibbles; the last one is the sign
    // The sign is checked before the digits, so a field with both wrong is reported for its sign.
    const uint8_t signNibble = bytes[field.size - 1] & 0x0F;
    bool negative;
    if (signNibble == 0xC || signNibble == 0xA || signNibble == 0xE || signNibble == 0xF)
        negative = false;
    else if (signNibble == 0xD || signNibble == 0xB)
        negative = true;
    else
        return bad(field, error, "the sign nibble 0x" + hexByte(signNibble).substr(3) + " of byte " +
                                     std::to_string(field.size) + " is not a packed sign");
    char* digits = out->text;
    for (uint32_t i = 0; i < nibbles; ++i) {
        const uint8_t b = bytes[i / 2];
        // Even positions are high nibbles and odd ones low, so i = 3 reads the low nibble of the
        // second byte.
        const uint8_t nibble = i % 2 ? b & 0x0F : b >> 4;
        if (nibble > 9)
            return bad(field, error, "the nibble 0x" + hexByte(nibble).substr(3) + " of byte " +
                                         std::to_string(i / 2 + 1) + " is not a digit");
        digits[i] = char('0' + nibble);
    }
    // An even number of digits leaves the first nibble over; it must be 0.
    if (nibbles > field.digits && digits[0] != '0')
        return bad(field, error, "the first nibble holds a digit beyond the picture");
    // Refused even when the digits are all zero, since only the sign nibble is looked at.
    if (negative && !field.isSigned)
        return bad(field, error, "a negative sign in a field without S in its picture");
    out->count = nibbles;
    out->negative = negative;
    return S_OK;
}

// Two's complement of up to 16 bytes, exact: no double on the way.
HRESULT binaryDigits(const uint8_t* bytes, const FieldLayout& field, Digits* out, std::string* error)
{
    if (field.size == 0 || field.size > 16)
        return bad(field, error, "a binary field of " + std::to_string(field.size) + " bytes");
    typedef unsigned __int128 u128;
    u128 raw = 0;
    // Takes the most significant byte first whichever way the field is stored, so the steps below
    // need not know the byte order.
    for (uint32_t i = 0; i < field.size; ++i)
        raw = (raw << 8) | bytes[field.bigEndian ? i : field.size - 1 - i];
    bool negative = false;
    // Copies the sign bit of a shorter field into the bits above it. The bytes FF 85 then become
    // -123 in 128 bits, and the negation below gives 123. A 16-byte field has no bits above, and
    // shifting by 128 would be undefined.
    if (field.isSigned && field.size < 16 && (raw >> (field.size * 8 - 1)) & 1)
        raw |= ~u128(0) << (field.size * 8);
    if (field.isSigned && (raw >> 127)) {
        negative = true;
        // Negating as unsigned is well defined even for the lowest value, whose magnitude 2^127
        // does not fit a signed 128-bit integer.
        raw = ~raw + 1;
    }
    // The largest 128-bit number has 39 digits. They are produced last digit first, so the buffer
    // is filled from its end.
    char digits[40];
    int n = 40;
    // The body runs at least once, so zero gives the digit "0" and not an empty text.
    do {
        digits[--n] = char('0' + int(raw % 10));
        raw /= 10;
    } while (raw);
    out->count = size_t(40 - n);
    std::memcpy(out->text, digits + n, out->count);
    out->negative = negative;
    return S_OK;
}

HRESULT numberDigits(const uint8_t* bytes, const FieldLayout& field, const FddOptions& options, Digits* out,
                     std::string* error)
{
    switch (field.storage) {
    case Storage::Display:
        return displayDigits(bytes, field, options, out, error);
    case Storage::Packed:
        return packedDigits(bytes, field, out, error);
    case Storage::Binary:
        return binaryDigits(bytes, field, out, error);
    // Text, national and floating-point fields have no digit form. No reason is put in *error for
    // them.
    default:
        return E_UNEXPECTED;
    }
}

// Writes text[0..n) as a new string.
HRESULT asciiString(const char* text, size_t n, BSTR* out)
{
    BSTR s = allocString(uint32_t(n));
    if (!s)
        return E_OUTOFMEMORY;
    for (size_t i = 0; i < n; ++i)
        s[i] = char16_t(text[i]);
    *out = s;
    return S_OK;
}

// COMP-1 and COMP-2: IBM hexadecimal floating point (sign bit, exponent of 16
// excess 64, 24- or 56-bit fraction) or IEEE 754; as the shortest text that
// reads back to the same value at the item's precision.
HRESULT decodeFloat(const uint8_t* bytes, const FieldLayout& field, const FddOptions& options, BSTR* out,
                    std::string* error)
{
    if (field.size != 4 && field.size != 8)
        return bad(field, error, "a floating-point field of " + std::to_string(field.size) + " bytes");
    uint64_t raw = 0;
    for (uint32_t i = 0; i < field.size; ++i)
        raw = (raw << 8) | bytes[field.bigEndian ? i : field.size - 1 - i];
    char text[64];
    std::to_chars_result r;
    const bool single = field.size == 4;
    if (options.floatFormat == FloatFormat::IbmHex) {
        // The top byte holds the sign bit and the exponent. The bytes 42 64 00 00 give exponent 2
        // and fraction 0x640000, so the value is 6553600 * 2^(8 - 24) = 100.
        const unsigned top = unsigned(raw >> (single ? 24 : 56));
        const int exponent = int(top & 0x7F) - 64;
        const uint64_t fraction = single ? raw & 0xFFFFFF : raw & 0xFFFFFFFFFFFFFFull;
        // One step of the exponent is a factor of 16, hence 4 * exponent; subtracting the
        // fraction's width puts its point on the left. A 56-bit fraction is wider than a double's
        // 53 bits, so its lowest bits may be rounded.
        double value = std::ldexp(double(fraction), 4 * exponent - (single ? 24 : 56));
        if (top & 0x80)
            value = -value;
        if (value == 0)
            value = 0; // no "-0"
        // A short value fits a float exactly unless it lies beyond a float's range.
        if (single && std::fabs(value) <= double(FLT_MAX) && double(float(value)) == value)
            r = std::to_chars(text, text + sizeof text, float(value));
        else
            r = std::to_chars(text, text + sizeof text, value);
    } else if (single) {
        uint32_t bits = uint32_t(raw);
        float value;
        std::memcpy(&value, &bits, 4);
        if (!std::isfinite(value))
            return bad(field, error, "the bytes hold no number (infinity or NaN)");
        // Comparing with 0 also matches negative zero, which is replaced so that the text has no
        // minus sign. Calling to_chars with a float keeps the text short: 0.1 stored in four bytes
        // gives "0.1", not the longer digits of its double value.
        r = std::to_chars(text, text + sizeof text, value == 0 ? 0.0f : value);
    } else {
        double value;
        std::memcpy(&value, &raw, 8);
        if (!std::isfinite(value))
            return bad(field, error, "the bytes hold no number (infinity or NaN)");
        r = std::to_chars(text, text + sizeof text, value == 0 ? 0.0 : value);
    }
    return asciiString(text, size_t(r.ptr - text), out);
}

} // namespace

HRESULT decodeField(const FieldLayout& field, const ByteReader& record, const FddOptions& options, BSTR* out,
                    std::string* error)
{
    *out = nullptr;
    // Uses the place and full size from the layout; callers that need another place or a cut text
    // call decodeFieldAt themselves.
    return decodeFieldAt(field, record, field.offset, field.size, options, out, error);
}

HRESULT decodeFieldAt(const FieldLayout& field, const ByteReader& record, uint32_t offset, uint32_t size,
                      const FddOptions& options, BSTR* out, std::string* error)
{
    *out = nullptr;
    const uint8_t* bytes = record.span(offset, size);
    if (!bytes)
        return bad(field, error, "the field lies beyond the end of the record");
    // Only the text decoders are given size. The numeric ones read field.size bytes, so a shorter
    // span would make them read past its end.
    if (size != field.size && field.storage != Storage::Text && field.storage != Storage::National)
        return E_UNEXPECTED;
    switch (field.storage) {
    case Storage::Text:
        return decodeText(bytes, size, options, out);
    case Storage::National:
        return decodeNational(bytes, size, field.bigEndian, out);
    case Storage::Display:
    case Storage::Packed:
    case Storage::Binary: {
        Digits d;
        const HRESULT hr = numberDigits(bytes, field, options, &d, error);
        if (hr != S_OK)
            return hr;
        // Keeps blanks apart from a stored zero: blanks give an empty string, zero gives "0".
        if (d.none) {
            *out = allocString(0);
            return *out ? S_OK : E_OUTOFMEMORY;
        }
        return formatNumber(d.text, d.count, d.negative, field.scale, out);
    }
    case Storage::Float:
        return decodeFloat(bytes, field, options, out, error);
    }
    return E_UNEXPECTED;
}

HRESULT wholeNumber(const FieldLayout& field, const ByteReader& record, uint32_t offset, const FddOptions& options,
                    int64_t* value, std::string* error)
{
    // Reads at the offset passed in, not at field.offset, so the caller decides where the field
    // lies.
    const uint8_t* bytes = record.span(offset, field.size);
    if (!bytes)
        return bad(field, error, "the field lies beyond the end of the record");
    Digits d;
    const HRESULT hr = numberDigits(bytes, field, options, &d, error);
    if (hr != S_OK)
        return hr;
    // A count or length must be a number, so blanks are an error here although decodeFieldAt
    // accepts them.
    if (d.none)
        return bad(field, error, "the field holds blanks, not a number");
    int64_t n = 0;
    for (size_t i = 0; i < d.count; ++i) {
        // Tested before each multiplication: n is then at most 2^50, and ten times that plus 9 is
        // still far inside int64_t. Leading zeros leave n at 0, so a long field with a small
        // number passes.
        if (n > (int64_t(1) << 50))
            return bad(field, error, "the number is too large for a count or a length");
        n = n * 10 + (d.text[i] - '0');
    }
    for (int16_t k = field.scale; k < 0; ++k)
        n *= 10;
    *value = d.negative ? -n : n;
    return S_OK;
}

} // namespace cobolaccess

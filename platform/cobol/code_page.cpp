// A code page is asked byte by byte once at open: where every byte gives one
// character (or none), the table serves every text without iconv; otherwise
// each text goes through iconv.
#include "code_page.h"

#include "string_text.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iconv.h>

namespace cobolaccess {

namespace {

constexpr char16_t kReplacement = 0xFFFD;
// The most UTF-16 units one byte of a code page may give: the text of an
// item has room for this many a byte (four for the ligatures of some Indic
// pages, two for a character beyond U+FFFF).
constexpr size_t kMostUnitsPerByte = 8;

iconv_t converterOf(const FddOptions& options) { return static_cast<iconv_t>(options.converter.get()); }

// Converts in[0..size) from the initial state, then ends the sequence (a
// converter may hold a character back until it knows what follows it): the
// units produced (-1 when out[0..room) has no room for them), and whether its
// first byte is one the page does not hold.
struct Probe {
    long units;
    bool refused;
};
Probe probe(iconv_t cd, const char* in, size_t size, char* out, size_t room)
{
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* inPtr = const_cast<char*>(in);
    char* outPtr = out;
    size_t inLeft = size;
    size_t outLeft = room;
    bool refused = false;
    if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == size_t(-1)) {
        if (errno == E2BIG)
            return {-1, false};
        refused = errno == EILSEQ; // not a byte cut short (EINVAL) that starts a longer sequence
    }
    if (iconv(cd, nullptr, nullptr, &outPtr, &outLeft) == size_t(-1) && errno == E2BIG)
        return {-1, refused};
    return {long((room - outLeft) / 2), refused};
}

} // namespace

bool openCodePage(const std::string& name, FddOptions* options, std::string* error)
{
    iconv_t cd = iconv_open("UTF-16LE", name.c_str());
    if (cd == iconv_t(-1)) {
        *error = "the code page '" + name + "' is not one the C library's iconv knows";
        return false;
    }
    std::vector<char16_t> table(256, kReplacement);
    bool singleByte = true;
    size_t mostUnits = 1;
    char out[64];
    for (int b = 0; b < 256; ++b) {
        // Alone, and twice (a byte held back until the next one is seen).
        const char in[2] = {char(b), char(b)};
        const Probe one = probe(cd, in, 1, out, sizeof out);
        if (one.units == 1 && !one.refused)
            table[size_t(b)] = char16_t(uint8_t(out[0]) | uint8_t(out[1]) << 8);
        const Probe two = probe(cd, in, 2, out, sizeof out);
        if (one.units < 0 || two.units < 0) {
            iconv_close(cd);
            *error = "the code page '" + name + "' gives more characters for the byte " + std::to_string(b) +
                     " than the reader holds";
            return false;
        }
        // A byte the page does not hold is U+FFFD in the table too; any other
        // answer but one unit a byte (part of a longer sequence, a shift, a
        // character held back, or several units) needs the converter.
        if (!(one.refused && one.units == 0) && !(one.units == 1 && two.units == 2 && !two.refused))
            singleByte = false;
        mostUnits = std::max({mostUnits, size_t(one.units), size_t(two.units + 1) / 2});
    }
    if (mostUnits > kMostUnitsPerByte) {
        iconv_close(cd);
        *error = "the code page '" + name + "' gives " + std::to_string(mostUnits) +
                 " characters for one byte; the reader holds at most " + std::to_string(kMostUnitsPerByte);
        return false;
    }
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (singleByte) {
        iconv_close(cd);
        options->charTable = std::move(table);
        options->converter.reset();
    } else {
        options->charTable.clear();
        options->converter = std::shared_ptr<void>(cd, [](void* c) { iconv_close(static_cast<iconv_t>(c)); });
    }
    options->codePageUnits = uint32_t(mostUnits);
    return true;
}

HRESULT convertText(const FddOptions& options, const uint8_t* bytes, uint32_t size, BSTR* out)
{
    // Room for the most units the page gives a byte, and for what ending the
    // sequence gives.
    const size_t perByte = std::max<size_t>(options.codePageUnits, 1);
    size_t capacity = size_t(size) * perByte + perByte;
    if (capacity > 0x3FFFFFFF)
        return E_OUTOFMEMORY;
    BSTR s = allocString(uint32_t(capacity));
    if (!s)
        return E_OUTOFMEMORY;
    iconv_t cd = converterOf(options);
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* in = reinterpret_cast<char*>(const_cast<uint8_t*>(bytes));
    size_t inLeft = size;
    size_t used = 0; // units written
    // Doubles the room; false when memory ran out.
    auto grow = [&]() {
        const size_t larger = capacity * 2 + 8;
        if (larger > 0x3FFFFFFF)
            return false;
        BSTR t = allocString(uint32_t(larger));
        if (!t)
            return false;
        std::memcpy(t, s, used * 2);
        freeString(s);
        s = t;
        capacity = larger;
        return true;
    };
    for (;;) {
        char* outPtr = reinterpret_cast<char*>(s + used);
        size_t outLeft = (capacity - used) * 2;
        const size_t r = inLeft ? iconv(cd, &in, &inLeft, &outPtr, &outLeft) : 0;
        const int why = errno;
        used = capacity - outLeft / 2;
        if (r != size_t(-1)) {
            // The end of the item: what the converter still holds.
            outPtr = reinterpret_cast<char*>(s + used);
            outLeft = (capacity - used) * 2;
            if (iconv(cd, nullptr, nullptr, &outPtr, &outLeft) == size_t(-1) && errno == E2BIG) {
                if (!grow()) {
                    freeString(s);
                    return E_OUTOFMEMORY;
                }
                continue;
            }
            used = capacity - outLeft / 2;
            break;
        }
        if (why == E2BIG) {
            if (!grow()) {
                freeString(s);
                return E_OUTOFMEMORY;
            }
            continue;
        }
        // A sequence the page does not hold, or one cut by the end of the
        // item: what came before it, then U+FFFD for its first byte.
        outPtr = reinterpret_cast<char*>(s + used);
        outLeft = (capacity - used) * 2;
        if (iconv(cd, nullptr, nullptr, &outPtr, &outLeft) == size_t(-1) && errno == E2BIG) {
            if (!grow()) {
                freeString(s);
                return E_OUTOFMEMORY;
            }
            continue;
        }
        used = capacity - outLeft / 2;
        if (capacity == used && !grow()) {
            freeString(s);
            return E_OUTOFMEMORY;
        }
        s[used++] = kReplacement;
        ++in;
        --inLeft;
    }
    setStringLength(s, uint32_t(used));
    *out = s;
    return S_OK;
}

} // namespace cobolaccess

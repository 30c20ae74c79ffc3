// Fuzz target: the OCI stand-in's readers of outside text: date text by an
// Oracle format mask (TO_DATE / TO_TIMESTAMP), ISO dates as stored, the
// 7-byte external DATE, and caller text in UTF-8 or UTF-16 written back
// into buffers of every size. A date read must format and read back the same.
#include "date_text.h"
#include "text_codec.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace ocistandin;

namespace {

void check(bool ok)
{
    if (!ok)
        abort();
}

void roundTrip(const DateTime& d)
{
    check(validDate(d));
    DateTime back;
    const std::string iso = formatIso(d, true);
    check(parseIsoDate(iso.data(), iso.size(), back));
    check(back.year == d.year && back.month == d.month && back.day == d.day && back.hour == d.hour
          && back.minute == d.minute && back.second == d.second);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 4096)
        return 0;
    const uint8_t mode = data[0] % 4;
    const char* text = reinterpret_cast<const char*>(data + 1);
    const size_t n = size - 1;

    if (mode == 0) {
        // The mask, a NUL, the text.
        const char* nul = static_cast<const char*>(std::memchr(text, 0, n));
        if (!nul)
            return 0;
        const std::string mask(text, size_t(nul - text));
        const DateMask compiled = compileMask(mask);
        DateTime d;
        if (compiled.error == 0 && parseWithMask(nul + 1, n - size_t(nul - text) - 1, compiled, d) == 0)
            roundTrip(d);
        return 0;
    }
    if (mode == 1) {
        DateTime d;
        if (parseIsoDate(text, n, d)) {
            roundTrip(d);
            uint8_t raw[7];
            DateTime back;
            toOracleDate(d, raw);
            check(fromOracleDate(raw, back));
        }
        return 0;
    }
    if (mode == 2) {
        if (n < 7)
            return 0;
        DateTime d;
        if (fromOracleDate(reinterpret_cast<const uint8_t*>(text), d)) {
            check(validDate(d));
            uint8_t raw[7];
            toOracleDate(d, raw);
            check(std::memcmp(raw, text, 7) == 0);
        }
        return 0;
    }
    // Caller text in and out, in both encodings.
    const bool utf16 = n > 0 && (text[0] & 1);
    std::string utf8;
    if (!callerTextToUtf8(text, n, utf16, utf8)) {
        check(utf16 && n % 2 == 1);
        return 0;
    }
    const size_t bytes = callerTextBytes(utf8.data(), utf8.size(), utf16);
    std::u16string units;
    utf8ToUtf16(utf8.data(), utf8.size(), units);
    check(units.size() == utf16Length(utf8.data(), utf8.size()));
    for (size_t capacity : {size_t(0), size_t(1), size_t(3), bytes / 2, bytes, bytes + 2}) {
        std::vector<char> buf(capacity ? capacity : 1);
        bool fits = false;
        const size_t written =
            writeCallerText(utf8.data(), utf8.size(), utf16, capacity ? buf.data() : nullptr, capacity,
                            capacity & 1, fits);
        check(written <= capacity && written <= bytes);
        check(!fits || written == bytes);
    }
    return 0;
}

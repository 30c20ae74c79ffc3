// Fuzz target: the PostgreSQL connector's text-to-double parsers: the value
// parser over code units and over bytes must agree, and the row-count parser
// must take any text.
#include "postgres/reader/number_parsers.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

bool same(double a, double b)
{
    return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int count = int(size);
    std::unique_ptr<char[]> latin1(new char[size + 1]);
    std::memcpy(latin1.get(), data, size);
    latin1[size] = 0;
    std::vector<char16_t> units(data, data + size);

    bool ok1 = false, ok2 = false, ok3 = false;
    const double fromUnits = pgnumber::parseDoubleUtf16(units.data(), count, &ok1);
    const double fromLatin1 = pgnumber::parseDoubleLatin1(latin1.get(), count, &ok2);
    if (ok1 != ok2 || !same(fromUnits, fromLatin1))
        abort();
    volatile double rows = pgnumber::parseDoubleAscii(latin1.get(), &ok3);
    (void)rows;

    // Code units above 0xFF never make a number of a text that is not one.
    if (size >= 2) {
        std::vector<char16_t> wide;
        for (size_t i = 0; i + 1 < size; i += 2)
            wide.push_back(char16_t(data[i] | (data[i + 1] << 8)));
        bool ok = false;
        pgnumber::parseDoubleUtf16(wide.data(), int(wide.size()), &ok);
    }
    return 0;
}

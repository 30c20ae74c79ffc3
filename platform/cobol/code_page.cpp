// A code page is asked byte by byte once at open: where every byte gives one
// character (or none), the table serves every text without iconv; otherwise
// each text goes through iconv.
#include "code_page.h"

#include <cerrno>
#include <iconv.h>

namespace cobolaccess {

namespace {

constexpr char16_t kReplacement = 0xFFFD;

iconv_t converterOf(const FddOptions& options) { return static_cast<iconv_t>(options.converter.get()); }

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
    for (int b = 0; b < 256 && singleByte; ++b) {
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        char in = char(b);
        char out[8];
        char* inPtr = &in;
        char* outPtr = out;
        size_t inLeft = 1;
        size_t outLeft = sizeof out;
        const size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        const size_t produced = sizeof out - outLeft;
        if (r != size_t(-1) && produced == 2)
            table[size_t(b)] = char16_t(uint8_t(out[0]) | uint8_t(out[1]) << 8);
        else if (!(r == size_t(-1) && errno == EILSEQ))
            singleByte = false; // part of a longer sequence, a shift, or more than one unit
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
    return true;
}

HRESULT convertText(const FddOptions& options, const uint8_t* bytes, uint32_t size, BSTR* out)
{
    // Every byte gives at most one UTF-16 unit (four bytes at most two).
    BSTR s = allocString(size);
    if (!s)
        return E_OUTOFMEMORY;
    iconv_t cd = converterOf(options);
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* in = reinterpret_cast<char*>(const_cast<uint8_t*>(bytes));
    size_t inLeft = size;
    char* outPtr = reinterpret_cast<char*>(s);
    size_t outLeft = size_t(size) * 2;
    while (inLeft && outLeft >= 2) {
        if (iconv(cd, &in, &inLeft, &outPtr, &outLeft) != size_t(-1))
            break;
        if (errno == E2BIG)
            break;
        // A sequence it does not hold, or one cut by the end of the item.
        *reinterpret_cast<char16_t*>(outPtr) = kReplacement;
        outPtr += 2;
        outLeft -= 2;
        ++in;
        --inLeft;
        if (errno == EINVAL && inLeft == 0)
            break;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    setStringLength(s, uint32_t((size_t(size) * 2 - outLeft) / 2));
    *out = s;
    return S_OK;
}

} // namespace cobolaccess

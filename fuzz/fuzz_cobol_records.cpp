// Fuzz target: a fuzzer-chosen copybook and data file read the way the
// reader reads them: every record of the file (fixed, line sequential or
// behind descriptor words, ASCII or EBCDIC) and every field of it decoded to
// text.
#include "copybook.h"
#include "record_file.h"
#include "record_view.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

using namespace cobolaccess;

namespace {

void freeString(BSTR s)
{
    if (s)
        std::free(reinterpret_cast<char*>(s) - 4);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // two bytes of flags, the copybook, a NUL, the data.
    if (size < 3 || size > 1 << 16)
        return 0;
    const unsigned flags = data[0] | unsigned(data[1]) << 8;
    const uint8_t* rest = data + 2;
    const size_t n = size - 2;
    const void* nul = std::memchr(rest, 0, n);
    if (!nul)
        return 0;
    const size_t copybookSize = size_t(static_cast<const uint8_t*>(nul) - rest);
    const std::string copybook(reinterpret_cast<const char*>(rest), copybookSize);
    const uint8_t* records = rest + copybookSize + 1;
    const size_t recordsSize = n - copybookSize - 1;

    FddOptions options;
    options.sourceFormat = flags & 1 ? SourceFormat::Free : SourceFormat::Fixed;
    options.binarySize = flags & 2 ? BinarySize::Size248 : BinarySize::Size1248;
    options.nativeBinarySize = flags & 4 ? BinarySize::Size248 : BinarySize::Size1248;
    options.alphabet = flags & 8 ? Alphabet::Ebcdic : Alphabet::Ascii;
    const Organization organizations[] = {Organization::Fixed, Organization::LineSequential, Organization::Variable,
                                          Organization::VariableBlocked};
    options.organization = organizations[(flags >> 4) & 3];
    options.overpunch = flags & 64 ? Overpunch::EbcdicLetters : Overpunch::Ascii;
    options.variableSizeOccurs = flags & 128;
    options.rdwByteOrder = flags & 256 ? ByteOrder::Little : ByteOrder::Big;
    options.rdwAdjustment = flags & 512 ? 4 : 0;
    options.nativeByteOrder = flags & 1024 ? ByteOrder::Big : ByteOrder::Little;
    options.floatFormat = flags & 2048 ? FloatFormat::IbmHex : FloatFormat::IeeeLittle;
    options.nationalByteOrder = flags & 4096 ? ByteOrder::Little : ByteOrder::Big;
    // Record types: the item K selects the groups GA (values A and C) and GB.
    if (flags & 8192) {
        options.segmentField = "K";
        options.segments = {{"A", "GA"}, {"B", "GB"}, {"C", "GA"}};
        options.segmentOtherSkip = flags & 16384;
    }
    options.redefinesAll = flags & 32768;

    Layout layout;
    std::string error;
    if (!parseCopybook(copybook, options, &layout, &error) || layout.recordSize == 0)
        return 0;
    // Records beyond what a test input can hold are the reader's memory, not
    // its parsing.
    if (layout.recordSize > 1 << 20)
        return 0;

    static const int fd = memfd_create("records", 0);
    if (fd < 0)
        abort();
    if (ftruncate(fd, 0) != 0 || pwrite(fd, records, recordsSize, 0) != ssize_t(recordsSize))
        abort();
    RecordFile file;
    if (!file.open("/proc/self/fd/" + std::to_string(fd), options, layout, &error))
        abort();
    for (;;) {
        error.clear();
        const HRESULT r = file.next(&error);
        if (r == S_FALSE)
            break;
        if (r != S_OK) {
            if (error.empty())
                abort();
            break;
        }
        RecordView view = file.view();
        view.bytes.assign(file.record(), file.record() + file.length());
        for (uint32_t i = 0; i < layout.fields.size(); ++i) {
            BSTR text = nullptr;
            error.clear();
            const HRESULT d = recordValue(layout, options, view, i, &text, &error);
            if (d == S_OK) {
                if (!text)
                    abort();
            } else if (d != COBOL_E_BADDATA || error.empty()) {
                abort();
            }
            freeString(text);
        }
    }
    return 0;
}

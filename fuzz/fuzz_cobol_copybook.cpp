// Fuzz target: the COBOL component's copybook reader (words, pictures,
// clauses) on fuzzer-chosen text in both source forms and binary sizes; a
// layout it accepts must keep every column inside the record.
#include "copybook.h"
#include "copybook_tokens.h"
#include "picture.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using namespace cobolaccess;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 1 << 16)
        return 0;
    const unsigned flags = data[0];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

    FddOptions options;
    options.sourceFormat = flags & 1 ? SourceFormat::Free : SourceFormat::Fixed;
    options.binarySize = flags & 2 ? BinarySize::Size248 : BinarySize::Size1248;
    options.nativeBinarySize = flags & 4 ? BinarySize::Size248 : BinarySize::Size1248;
    options.alphabet = flags & 8 ? Alphabet::Ebcdic : Alphabet::Ascii;

    std::vector<Token> tokens;
    std::string error;
    if (tokenizeCopybook(text, options.sourceFormat, &tokens, &error)) {
        for (const Token& t : tokens)
            if (t.line < 1)
                abort();
    } else if (error.empty()) {
        abort();
    }

    Layout layout;
    error.clear();
    if (parseCopybook(text, options, &layout, &error)) {
        for (const FieldLayout& f : layout.fields)
            if (f.size == 0 || f.offset > layout.recordSize || f.size > layout.recordSize - f.offset)
                abort();
    } else if (error.empty()) {
        abort();
    }

    // The text as one picture string, too.
    if (flags & 16 && text.size() < 256) {
        Picture picture;
        error.clear();
        if (!parsePicture(text, &picture, &error) && error.empty())
            abort();
    }
    return 0;
}

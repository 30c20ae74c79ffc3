// Fuzz target: the COBOL component's field decoding with fuzzer-chosen
// field layouts of the forms a copybook gives (storage, digits, scale, sign;
// the size follows from them, or for packed fields is any size) over
// fuzzer-chosen record bytes (national, floating-point and binary items of up
// to 16 bytes too), including
// fields that pass the end of the record.
#include "byte_reader.h"
#include "field_decoder.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace cobolaccess;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // storage+sign bits, offset, size, digits, scale, then the record.
    if (size < 6 || size > 1 << 12)
        return 0;
    const unsigned bits = data[0];
    FieldLayout f;
    f.storage = Storage(bits % 6);
    f.isSigned = bits & 8;
    f.signLeading = bits & 16;
    f.signSeparate = bits & 32;
    f.offset = data[1];
    f.digits = uint16_t(1 + data[3] % 38);
    f.scale = int8_t(data[4]);
    f.bigEndian = data[3] & 0x80;
    switch (f.storage) {
    case Storage::Text:
    case Storage::National:
        f.size = 1u + data[2];
        f.digits = 0;
        break;
    case Storage::Display:
        f.size = f.digits + (f.isSigned && f.signSeparate ? 1 : 0);
        // Now and then a stored point among the digits.
        if (data[2] & 0x80) {
            f.pointAt = int32_t(data[2] & 0x7F) % int32_t(f.digits + 1);
            ++f.size;
        }
        break;
    case Storage::Float:
        f.size = data[2] & 1 ? 8 : 4;
        break;
    case Storage::Packed:
        // Now and then a size no picture gives: the decoder refuses it.
        f.size = data[2] & 0x80 ? data[2] & 0x7Fu : f.digits / 2u + 1;
        break;
    case Storage::Binary:
        f.digits = uint16_t(1 + data[3] % 38);
        f.size = data[2] & 1 && f.digits <= 2 ? 1 : f.digits <= 4 ? 2 : f.digits <= 9 ? 4 : f.digits <= 18 ? 8 : 9 + data[2] % 8u;
        break;
    }
    FddOptions options;
    options.floatFormat = FloatFormat(data[2] % 3);
    options.alphabet = bits & 64 ? Alphabet::Ebcdic : Alphabet::Ascii;
    options.overpunch = bits & 128 ? Overpunch::EbcdicLetters : Overpunch::Ascii;

    // The record in a block of its own size.
    const size_t n = size - 5;
    uint8_t* record = static_cast<uint8_t*>(std::malloc(n));
    std::memcpy(record, data + 5, n);
    BSTR text = nullptr;
    std::string error;
    const HRESULT r = decodeField(f, ByteReader(record, n), options, &text, &error);
    if (r == S_OK) {
        if (!text)
            abort();
        std::free(reinterpret_cast<char*>(text) - 4);
    } else if (r != COBOL_E_BADDATA || error.empty() || text) {
        abort();
    }
    std::free(record);
    return 0;
}

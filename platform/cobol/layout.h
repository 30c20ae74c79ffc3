// A record layout: the columns a copybook describes, each with its place in
// the record and how its bytes are stored, and the options of the FDD file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cobolaccess {

enum class Storage {
    Text,         // PIC X / A / edited pictures: characters as stored
    Display,      // numeric USAGE DISPLAY: one digit a byte
    Packed,       // COMP-3 / PACKED-DECIMAL: two digits a byte, sign nibble last
    Binary,       // COMP / BINARY / COMP-4: big-endian two's complement
    NativeBinary, // COMP-5: the machine's byte order (little-endian)
};

struct FieldLayout {
    std::string name; // with "-n" for each OCCURS it lies in
    uint32_t offset = 0;
    uint32_t size = 0;
    Storage storage = Storage::Text;
    uint16_t digits = 0;  // stored digits of a number
    int16_t scale = 0;    // digits after the decimal point; negative: zeros to append (P on the right)
    bool isSigned = false;
    bool signLeading = false;  // sign in (or before) the first digit, else in (or after) the last
    bool signSeparate = false; // the sign has a byte of its own
};

enum class Organization { Fixed, LineSequential };
enum class Alphabet { Ascii, Ebcdic };
enum class SourceFormat { Fixed, Free };
enum class BinarySize { Size1248, Size248 };
enum class Overpunch { Ascii, EbcdicLetters };

struct FddOptions {
    std::string dataPath;     // resolved against the FDD file's folder
    std::string copybookPath; // likewise
    Organization organization = Organization::Fixed;
    Alphabet alphabet = Alphabet::Ascii;
    SourceFormat sourceFormat = SourceFormat::Fixed;
    BinarySize binarySize = BinarySize::Size1248;       // COMP, BINARY, COMP-4
    BinarySize nativeBinarySize = BinarySize::Size1248; // COMP-5
    Overpunch overpunch = Overpunch::Ascii;
};

struct Layout {
    std::vector<FieldLayout> fields;
    uint32_t recordSize = 0;
};

} // namespace cobolaccess

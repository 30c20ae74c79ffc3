// A record layout: the columns a copybook describes, each with its place in
// the record and how its bytes are stored, and the options of the FDD file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace cobolaccess {

enum class Storage {
    Text,     // PIC X / A / edited pictures: characters as stored
    National, // PIC N / USAGE NATIONAL: UTF-16 code units, two bytes a character
    Display,  // numeric USAGE DISPLAY: one digit a byte
    Packed,   // COMP-3 / PACKED-DECIMAL: two digits a byte, sign nibble last
    Binary,   // COMP / BINARY / COMP-4 / COMP-5: two's complement
    Float,    // COMP-1 / COMP-2: 4 or 8 bytes of floating point
};

enum class FloatFormat { IbmHex, IeeeBig, IeeeLittle };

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
    bool bigEndian = true;     // binary, national and floating-point bytes
    int32_t pointAt = -1;      // Display: the byte of a stored "." (edited picture with S)
    // OCCURS DEPENDING ON: the innermost table the field lies in (-1: none)
    // and its occurrence there; shiftIndex counts the tables that end before
    // the field (Layout::tableEnds).
    int32_t table = -1;
    uint32_t occurrence = 0;
    uint32_t shiftIndex = 0;
    int32_t segment = -1; // the segment group the field belongs to (-1: common to all)
};

// A table whose number of occurrences a field of the record gives. A table
// inside another one is there once for each occurrence of the outer table.
struct DependingTable {
    std::string name;
    uint32_t counter = 0; // index of the field that gives the count
    uint32_t minimum = 0;
    uint32_t maximum = 0;
    uint32_t elementSize = 0;
    uint32_t firstField = 0;       // the index its first field has (or would have)
    int32_t parent = -1;           // the table it lies in, if that one is of OCCURS DEPENDING ON too
    uint32_t parentOccurrence = 0; // and the occurrence of that table
    int32_t segment = -1;          // the record type it belongs to (-1: common to all)
};

// A record type of a file that holds several: records whose segment field
// holds value have this group's fields (several values may name one group).
struct SegmentGroup {
    std::string value;
    std::string group;
};

enum class Organization { Fixed, LineSequential, Variable, VariableBlocked };
enum class ByteOrder { Default, Big, Little };
enum class Alphabet { Ascii, Ebcdic };
enum class SourceFormat { Fixed, Free };
enum class BinarySize { Size1248, Size248 };
enum class Overpunch { Ascii, EbcdicLetters };
enum class BadData { Fail, Null, Skip }; // a field whose bytes hold no value: fail, NULL, or the record left out

struct FddOptions {
    std::string dataPath;     // resolved against the FDD file's folder
    std::string copybookPath; // likewise
    Organization organization = Organization::Fixed;
    Alphabet alphabet = Alphabet::Ascii;
    SourceFormat sourceFormat = SourceFormat::Fixed;
    BinarySize binarySize = BinarySize::Size1248;       // COMP, BINARY, COMP-4
    BinarySize nativeBinarySize = BinarySize::Size1248; // COMP-5
    Overpunch overpunch = Overpunch::Ascii;
    BadData badData = BadData::Fail;
    bool largeBinary16 = false; // binary items of 19 to 38 digits take 16 bytes
    ByteOrder nationalByteOrder = ByteOrder::Big;
    ByteOrder nativeByteOrder = ByteOrder::Default; // COMP-5; by default that of the alphabet
    FloatFormat floatFormat = FloatFormat::IeeeLittle; // set from the alphabet unless given
    bool floatFormatGiven = false;
    bool variableSizeOccurs = false;
    ByteOrder rdwByteOrder = ByteOrder::Big;
    int32_t rdwAdjustment = 0;
    int32_t bdwAdjustment = 0;
    std::string recordLengthField;
    int64_t recordLengthAdjustment = 0;
    uint64_t fileStartOffset = 0;
    uint64_t fileEndOffset = 0;
    std::string codePage;            // empty: the alphabet's default
    std::vector<char16_t> charTable; // 256 characters of a single-byte code page
    std::shared_ptr<void> converter; // the iconv converter of another code page
    uint32_t codePageUnits = 1;      // the most UTF-16 units it gives for one byte
    std::string segmentField;
    std::vector<SegmentGroup> segments;
    bool segmentOtherSkip = false;
    bool redefinesAll = false; // every description of a redefined area gives columns, not the first only
    std::vector<std::string> copybookFolders; // copybook-path: where COPY members are looked for
};

struct Layout {
    std::vector<FieldLayout> fields;
    uint32_t recordSize = 0; // with every table at its largest
    std::vector<DependingTable> tables;
    std::vector<uint32_t> tableEnds; // the tables in the order they end in the record
    int32_t lengthField = -1;  // record-length-field
    int32_t segmentField = -1; // segment-field
    std::vector<std::string> segmentGroups;     // by FieldLayout::segment
    std::vector<std::u16string> segmentValues; // the values that select them
    std::vector<int32_t> segmentValueGroups;   // the group each value selects
    std::vector<std::string> warnings;         // what the copybook holds that was read by a looser rule
};

} // namespace cobolaccess

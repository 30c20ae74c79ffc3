// Copybook entries to a record layout. Entries are read into a tree of items
// by level number; sizes are summed from the leaves up; the first record's
// items are then laid out with their offsets, OCCURS repeated with the
// occurrence number in the name.
#include "copybook.h"

#include "copybook_tokens.h"
#include "picture.h"
#include "string_text.h"

#include <cctype>
#include <memory>

namespace cobolaccess {

namespace {

enum class Usage { Inherit, Display, Binary, Native, Packed, National, Float1, Float2 };

struct Item {
    int level = 0;
    int line = 0;
    std::string name; // empty for FILLER and unnamed items
    std::string redefines;
    bool hasPicture = false;
    Picture picture;
    Usage usage = Usage::Inherit;
    int sign = 0; // 0 none given, 1 leading, 2 trailing
    bool signSeparate = false;
    uint32_t occurs = 1;
    bool hasOccurs = false;  // numbered "-n" also for OCCURS 1
    uint32_t minOccurs = 0;  // OCCURS m TO n
    std::string dependingOn; // OCCURS ... DEPENDING ON
    std::vector<std::unique_ptr<Item>> children;
    uint64_t size = 0; // one occurrence
    uint64_t area = 0; // all occurrences, or the largest description of the bytes when others redefine it
};

constexpr uint64_t kMaxRecord = 1u << 24;

bool isWord(const Token& t, const char* word) { return !t.literal && !t.period && t.text == word; }

bool isNumber(const Token& t)
{
    if (t.literal || t.period || t.text.empty())
        return false;
    for (char c : t.text)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

bool isClauseWord(const Token& t)
{
    static const char* const kClauseWords[] = {
        "PIC", "PICTURE", "USAGE", "COMP", "COMPUTATIONAL", "COMP-1", "COMP-2", "COMP-3", "COMP-4", "COMP-5",
        "COMP-6", "COMP-X", "COMPUTATIONAL-1", "COMPUTATIONAL-2", "COMPUTATIONAL-3", "COMPUTATIONAL-4",
        "COMPUTATIONAL-5", "BINARY", "PACKED-DECIMAL", "DISPLAY", "SIGN", "LEADING", "TRAILING", "OCCURS",
        "REDEFINES", "VALUE", "VALUES", "JUSTIFIED", "JUST", "BLANK", "SYNC", "SYNCHRONIZED", "GLOBAL",
        "EXTERNAL", "INDEX", "POINTER", "ASCENDING", "DESCENDING", "INDEXED", "NATIONAL", "DEPENDING"};
    if (t.literal || t.period)
        return false;
    for (const char* w : kClauseWords)
        if (t.text == w)
            return true;
    return false;
}

class Parser {
public:
    Parser(const std::vector<Token>& tokens, const FddOptions& options, std::string* error)
        : tokens(tokens), options(options), error(error)
    {
    }

    bool parse(Layout* layout);

private:
    bool fail(int line, const std::string& why)
    {
        *error = "line " + std::to_string(line) + ": " + why;
        return false;
    }
    const Token* peek() const { return at < tokens.size() ? &tokens[at] : nullptr; }
    bool entry(std::vector<std::unique_ptr<Item>>* records);
    bool clauses(Item* item);
    bool skipValue(int line);
    bool occursClause(Item* item, int line);
    bool computeSize(Item* item, Usage usage, int sign, bool separate);
    bool addTable(const Item& item, Layout* layout);
    int32_t fieldNamed(const Layout& layout, const std::string& name) const;
    int32_t groupIndex(const std::string& name) const;
    bool segments(const std::vector<std::unique_ptr<Item>>& records, Layout* layout);
    bool layOut(const Item& item, uint64_t offset, const std::string& suffix, Usage usage, int sign, bool separate,
                Layout* layout);
    uint32_t binaryBytes(uint32_t digits, bool isSigned, BinarySize convention) const;
    bool addField(const Item& item, uint64_t start, const std::string& suffix, Usage usage, int sign, bool separate,
                  Layout* layout);

    const std::vector<Token>& tokens;
    const FddOptions& options;
    std::string* error;
    size_t at = 0;
    std::vector<Item*> open; // the items a new entry may belong to
    int32_t table = -1;      // the OCCURS DEPENDING ON table being laid out
    uint32_t occurrence = 0; // and its occurrence
    int tablesAround = 0;    // tables of any kind around the item being laid out
    int32_t segment = -1;    // the record type being laid out
};

uint32_t Parser::binaryBytes(uint32_t digits, bool isSigned, BinarySize convention) const
{
    if (convention == BinarySize::Size1248 && digits <= 2)
        return 1;
    if (digits <= 4)
        return 2;
    if (digits <= 9)
        return 4;
    if (digits <= 18)
        return 8;
    if (options.largeBinary16)
        return 16;
    // Beyond 18 digits: the fewest bytes whose range holds every value of the
    // digits (10^digits - 1 below 2^(8 bytes - 1), or 2^(8 bytes) unsigned).
    const unsigned __int128 largest = [&] {
        unsigned __int128 p = 1;
        for (uint32_t i = 0; i < digits; ++i)
            p *= 10;
        return p - 1;
    }();
    uint32_t bytes = 9;
    while (bytes < 16 && (largest >> (bytes * 8 - (isSigned ? 1 : 0))) != 0)
        ++bytes;
    return bytes;
}

bool Parser::parse(Layout* layout)
{
    std::vector<std::unique_ptr<Item>> records;
    while (peek())
        if (!entry(&records))
            return false;
    if (records.empty())
        return fail(tokens.empty() ? 1 : tokens.back().line, "the copybook holds no record description");
    uint64_t largest = 0;
    for (auto& r : records) {
        if (!computeSize(r.get(), Usage::Display, 0, false))
            return false;
        if (r->area > largest)
            largest = r->area;
    }
    if (largest == 0)
        return fail(records[0]->line, "the record has no bytes");
    layout->recordSize = uint32_t(largest);
    if (!layOut(*records[0], 0, std::string(), Usage::Display, 0, false, layout))
        return false;
    if (!options.segmentField.empty() && !segments(records, layout))
        return false;
    if (!options.recordLengthField.empty()) {
        layout->lengthField = fieldNamed(*layout, options.recordLengthField);
        if (layout->lengthField < 0)
            return fail(records[0]->line, "the record-length-field " + options.recordLengthField +
                                              " is no whole-number item of the record outside a table");
    }
    return true;
}

int32_t Parser::groupIndex(const std::string& name) const
{
    for (size_t i = 0; i < options.segments.size(); ++i)
        if (!name.empty() && options.segments[i].group == name)
            return int32_t(i);
    return -1;
}

// The record types: later records that a segment names, the segment field,
// every named group found, and names that more than one type uses made
// unique with their group's name before them.
bool Parser::segments(const std::vector<std::unique_ptr<Item>>& records, Layout* layout)
{
    for (size_t r = 1; r < records.size(); ++r)
        if (groupIndex(records[r]->name) >= 0 &&
            !layOut(*records[r], 0, std::string(), Usage::Display, 0, false, layout))
            return false;
    for (size_t g = 0; g < options.segments.size(); ++g) {
        bool found = false;
        for (const FieldLayout& f : layout->fields)
            found = found || f.segment == int32_t(g);
        if (!found)
            return fail(records[0]->line, "the segment group " + options.segments[g].group +
                                              " is no group of the record (or has no columns)");
    }
    layout->segmentField = -1;
    for (size_t i = 0; i < layout->fields.size() && layout->segmentField < 0; ++i)
        if (layout->fields[i].name == options.segmentField)
            layout->segmentField = int32_t(i);
    if (layout->segmentField < 0)
        return fail(records[0]->line, "the segment-field " + options.segmentField + " is no item of the record");
    const FieldLayout& key = layout->fields[size_t(layout->segmentField)];
    if (key.storage != Storage::Text && key.storage != Storage::Display)
        return fail(records[0]->line, "the segment-field " + options.segmentField +
                                          " is not an item of characters or zoned digits");
    if (key.table >= 0 || key.size > 64)
        return fail(records[0]->line, "the segment-field " + options.segmentField +
                                          " lies in a table or is longer than 64 bytes");
    for (const SegmentGroup& g : options.segments) {
        layout->segmentGroups.push_back(g.group);
        BSTR value = stringFromUtf8(g.value);
        if (!value)
            return fail(records[0]->line, "out of memory");
        layout->segmentValues.emplace_back(value, stringLength(value));
        freeString(value);
    }
    std::vector<std::string> names;
    for (const FieldLayout& f : layout->fields)
        names.push_back(f.name);
    for (FieldLayout& f : layout->fields) {
        if (f.segment < 0)
            continue;
        size_t uses = 0;
        for (const std::string& n : names)
            uses += n == f.name;
        if (uses > 1)
            f.name = options.segments[size_t(f.segment)].group + "-" + f.name;
    }
    return true;
}

// The column of a whole number outside any table by its name, or -1.
int32_t Parser::fieldNamed(const Layout& layout, const std::string& name) const
{
    for (size_t i = 0; i < layout.fields.size(); ++i) {
        const FieldLayout& f = layout.fields[i];
        if (f.name == name)
            return f.storage == Storage::Text || f.storage == Storage::National || f.storage == Storage::Float ||
                           f.scale != 0 || f.table >= 0
                       ? -1
                       : int32_t(i);
    }
    return -1;
}

bool Parser::entry(std::vector<std::unique_ptr<Item>>* records)
{
    const Token& first = tokens[at];
    if (first.period) {
        ++at;
        return true;
    }
    if (isWord(first, "COPY") || isWord(first, "REPLACE"))
        return fail(first.line, first.text + " statements are not read; give the copybook with its text in place");
    if (!isNumber(first) || first.text.size() > 2)
        return fail(first.line, "expected a level number, found '" + first.text + "'");
    const int level = std::stoi(first.text);
    ++at;
    if (level == 88 || level == 66) {
        // Condition names and RENAMES take no room: skipped to their period.
        while (peek() && !peek()->period)
            ++at;
        if (!peek())
            return fail(first.line, "the entry has no closing period");
        ++at;
        return true;
    }
    if (level < 1 || (level > 49 && level != 77))
        return fail(first.line, "the level number " + first.text + " is not one of 01 to 49, 66, 77 and 88");
    auto item = std::make_unique<Item>();
    item->level = level == 77 ? 1 : level;
    item->line = first.line;
    const Token* name = peek();
    const bool clauseWord = name && isClauseWord(*name);
    if (name && !name->literal && !name->period && !clauseWord) {
        if (name->text != "FILLER")
            item->name = name->text;
        ++at;
    }
    if (!clauses(item.get()))
        return false;

    if (level == 1 || level == 77) {
        open.clear();
        open.push_back(item.get());
        records->push_back(std::move(item));
        return true;
    }
    while (!open.empty() && open.back()->level >= item->level)
        open.pop_back();
    if (open.empty())
        return fail(item->line, "level " + std::to_string(item->level) + " comes before any 01 level");
    Item* parent = open.back();
    if (parent->hasPicture)
        return fail(item->line, "the elementary item " + (parent->name.empty() ? "FILLER" : parent->name) +
                                    " (line " + std::to_string(parent->line) + ") has subordinate items");
    open.push_back(item.get());
    parent->children.push_back(std::move(item));
    return true;
}

bool Parser::skipValue(int line)
{
    if (peek() && (isWord(*peek(), "IS") || isWord(*peek(), "ARE")))
        ++at;
    if (peek() && isWord(*peek(), "ALL"))
        ++at;
    if (!peek() || peek()->period)
        return fail(line, "VALUE without a value");
    ++at;
    return true;
}

// OCCURS n [TIMES], or OCCURS [m TO] n [TIMES] DEPENDING ON name, then keys
// and indexes.
bool Parser::occursClause(Item* item, int line)
{
    auto count = [&](unsigned long* n) {
        if (!peek() || !isNumber(*peek()))
            return false;
        *n = peek()->text.size() > 7 ? 10000000 : std::stoul(peek()->text);
        ++at;
        return true;
    };
    unsigned long low = 0;
    unsigned long high = 0;
    if (!count(&high))
        return fail(line, "OCCURS without a number");
    bool range = false;
    if (peek() && isWord(*peek(), "TO")) {
        ++at;
        low = high;
        range = true;
        if (!count(&high))
            return fail(line, "OCCURS " + std::to_string(low) + " TO without a number");
    }
    if (peek() && isWord(*peek(), "TIMES"))
        ++at;
    if (peek() && isWord(*peek(), "DEPENDING")) {
        ++at;
        if (peek() && isWord(*peek(), "ON"))
            ++at;
        if (!peek() || peek()->period || peek()->literal || isClauseWord(*peek()))
            return fail(line, "DEPENDING ON without the name of the count field");
        item->dependingOn = peek()->text;
        ++at;
        // A qualified name: the count field OF or IN its group.
        while (peek() && (isWord(*peek(), "OF") || isWord(*peek(), "IN"))) {
            at += 2;
            if (at > tokens.size())
                return fail(line, "DEPENDING ON " + item->dependingOn + " OF without a group name");
        }
        if (!range)
            low = 0;
    } else if (range) {
        return fail(line, "OCCURS " + std::to_string(low) + " TO " + std::to_string(high) +
                              " needs DEPENDING ON the field that gives the count");
    } else if (high == 0) {
        return fail(line, "OCCURS 0: a table of no occurrences takes no room (OCCURS 0 TO n DEPENDING ON a "
                          "count field describes one that may be empty)");
    }
    if (high == 0 || high > 1000000)
        return fail(line, "OCCURS " + std::to_string(high) + " is not a largest count from 1 to 1000000");
    if (low > high)
        return fail(line, "OCCURS " + std::to_string(low) + " TO " + std::to_string(high) +
                              ": the smallest count is larger than the largest");
    item->occurs = uint32_t(high);
    item->minOccurs = uint32_t(low);
    item->hasOccurs = true;
    // Keys and indexes name other items: skipped up to the next clause.
    while (peek() && (isWord(*peek(), "ASCENDING") || isWord(*peek(), "DESCENDING") || isWord(*peek(), "INDEXED"))) {
        ++at;
        while (peek() && !peek()->period && !isClauseWord(*peek()))
            ++at;
    }
    return true;
}

bool Parser::clauses(Item* item)
{
    for (;;) {
        const Token* t = peek();
        if (!t)
            return fail(item->line, "the entry has no closing period");
        const int line = t->line;
        if (t->period) {
            ++at;
            return true;
        }
        if (t->literal)
            return fail(line, "a literal where a clause was expected");
        const std::string word = t->text;
        ++at;
        if (word == "PIC" || word == "PICTURE") {
            if (peek() && isWord(*peek(), "IS"))
                ++at;
            if (!peek() || peek()->period || peek()->literal)
                return fail(line, "PICTURE without a picture string");
            std::string why;
            if (!parsePicture(peek()->text, &item->picture, &why))
                return fail(line, why);
            item->hasPicture = true;
            ++at;
        } else if (word == "USAGE") {
            if (peek() && isWord(*peek(), "IS"))
                ++at;
            if (!peek() || peek()->period)
                return fail(line, "USAGE without a usage");
        } else if (word == "DISPLAY") {
            item->usage = Usage::Display;
        } else if (word == "COMP" || word == "COMPUTATIONAL" || word == "COMP-4" || word == "COMPUTATIONAL-4" ||
                   word == "BINARY") {
            item->usage = Usage::Binary;
        } else if (word == "COMP-5" || word == "COMPUTATIONAL-5") {
            item->usage = Usage::Native;
        } else if (word == "COMP-3" || word == "COMPUTATIONAL-3" || word == "PACKED-DECIMAL") {
            item->usage = Usage::Packed;
        } else if (word == "SIGN") {
            if (peek() && isWord(*peek(), "IS"))
                ++at;
            if (!peek() || !(isWord(*peek(), "LEADING") || isWord(*peek(), "TRAILING")))
                return fail(line, "SIGN without LEADING or TRAILING");
        } else if (word == "LEADING" || word == "TRAILING") {
            item->sign = word == "LEADING" ? 1 : 2;
            if (peek() && isWord(*peek(), "SEPARATE")) {
                item->signSeparate = true;
                ++at;
                if (peek() && isWord(*peek(), "CHARACTER"))
                    ++at;
            }
        } else if (word == "OCCURS") {
            if (!occursClause(item, line))
                return false;
        } else if (word == "NATIONAL") {
            item->usage = Usage::National;
        } else if (word == "COMP-1" || word == "COMPUTATIONAL-1") {
            item->usage = Usage::Float1;
        } else if (word == "COMP-2" || word == "COMPUTATIONAL-2") {
            item->usage = Usage::Float2;
        } else if (word == "REDEFINES") {
            if (!peek() || peek()->period || peek()->literal)
                return fail(line, "REDEFINES without a name");
            item->redefines = peek()->text;
            ++at;
        } else if (word == "VALUE" || word == "VALUES") {
            if (!skipValue(line))
                return false;
        } else if (word == "JUSTIFIED" || word == "JUST") {
            if (peek() && isWord(*peek(), "RIGHT"))
                ++at;
        } else if (word == "BLANK") {
            if (peek() && isWord(*peek(), "WHEN"))
                ++at;
            if (!peek() || !(isWord(*peek(), "ZERO") || isWord(*peek(), "ZEROS") || isWord(*peek(), "ZEROES")))
                return fail(line, "BLANK WHEN without ZERO");
            ++at;
        } else if (word == "GLOBAL" || word == "EXTERNAL" || word == "IS") {
        } else if (word == "SYNC" || word == "SYNCHRONIZED") {
            return fail(line, "SYNCHRONIZED items (alignment filler) are not supported");
        } else if (word == "COMP-6" || word == "COMP-X" || word == "INDEX" || word == "POINTER") {
            return fail(line, "USAGE " + word + " is not supported");
        } else {
            return fail(line, "'" + word + "' is not a clause of a data description");
        }
    }
}

bool Parser::computeSize(Item* item, Usage usage, int sign, bool separate)
{
    if (item->usage != Usage::Inherit)
        usage = item->usage;
    if (item->sign) {
        sign = item->sign;
        separate = item->signSeparate;
    }
    const std::string label = item->name.empty() ? std::string("FILLER") : item->name;
    const bool floating = usage == Usage::Float1 || usage == Usage::Float2;
    if (floating && item->hasPicture)
        return fail(item->line, label + " is COMP-1 or COMP-2, which takes no PICTURE");
    // A binary byte may be a line end: such lines cannot be told apart.
    const bool inLines = options.organization == Organization::LineSequential;
    if (inLines && item->children.empty() && (floating || (item->hasPicture && item->picture.national)))
        return fail(item->line, label + " is floating-point or national, which a line-sequential file cannot hold");
    if (floating && item->children.empty()) {
        item->size = usage == Usage::Float1 ? 4 : 8;
    } else if (item->hasPicture) {
        const Picture& p = item->picture;
        if (p.national) {
            if (usage != Usage::Display && usage != Usage::National)
                return fail(item->line, label + " is national (PIC N) and cannot have a binary or packed usage");
            if (item->sign)
                return fail(item->line, label + " is not numeric and cannot have a SIGN clause");
            item->size = uint64_t(p.characters) * 2;
        } else if (usage == Usage::National) {
            return fail(item->line, label + " has USAGE NATIONAL, which takes a PIC N picture");
        } else if (!p.numeric) {
            if (usage != Usage::Display)
                return fail(item->line, label + " is not numeric and cannot have a binary or packed usage");
            if (item->sign)
                return fail(item->line, label + " is not numeric and cannot have a SIGN clause");
            item->size = p.characters;
        } else if (options.organization == Organization::LineSequential && usage != Usage::Display) {
            // A binary byte may be a line end: such lines cannot be told apart.
            return fail(item->line, label + " is binary or packed, which a line-sequential file cannot hold");
        } else if (usage == Usage::Display) {
            if (item->sign && !p.isSigned)
                return fail(item->line, label + " has a SIGN clause but no S in its picture");
            item->size = p.characters + (p.isSigned && separate ? 1 : 0);
        } else if (p.pointAt >= 0) {
            return fail(item->line, label + " has a \".\" in its picture, which only USAGE DISPLAY stores");
        } else if (usage == Usage::Packed) {
            item->size = p.digits / 2 + 1;
        } else {
            item->size = binaryBytes(p.digits, p.isSigned,
                                     usage == Usage::Native ? options.nativeBinarySize : options.binarySize);
        }
        if (item->size == 0)
            return fail(item->line, label + " has no bytes");
    } else {
        if (item->children.empty())
            return fail(item->line, label + " has no PICTURE and no subordinate items");
        uint64_t total = 0;
        Item* base = nullptr; // the item a REDEFINES names
        for (auto& child : item->children) {
            if (!computeSize(child.get(), usage, sign, separate))
                return false;
            if (!child->redefines.empty()) {
                if (!base || base->name != child->redefines)
                    return fail(child->line, "REDEFINES " + child->redefines +
                                                 " does not name the item before it at the same level");
                // The area is as large as its largest description; what
                // follows comes after all of it.
                if (child->area > base->area) {
                    total += child->area - base->area;
                    base->area = child->area;
                }
                continue;
            }
            base = child.get();
            total += child->area;
            if (total > kMaxRecord)
                return fail(child->line, "the record is larger than 16 MB");
        }
        item->size = total;
    }
    if (item->size * item->occurs > kMaxRecord)
        return fail(item->line, "the record is larger than 16 MB");
    item->area = item->size * item->occurs;
    return true;
}

// One elementary item at start as a column.
bool Parser::addField(const Item& item, uint64_t start, const std::string& suffix, Usage usage, int sign,
                      bool separate, Layout* layout)
{
    if (layout->fields.size() >= 100000)
        return fail(item.line, "the record has more than 100000 columns");
    FieldLayout f;
    f.name = item.name + suffix;
    f.offset = uint32_t(start);
    f.size = uint32_t(item.size);
    f.table = table;
    f.occurrence = occurrence;
    f.segment = segment;
    f.shiftIndex = uint32_t(layout->tables.size()) - (table >= 0 ? 1 : 0);
    const Picture& p = item.picture;
    if (usage == Usage::Float1 || usage == Usage::Float2) {
        f.storage = Storage::Float;
        f.isSigned = true;
        f.bigEndian = options.floatFormat != FloatFormat::IeeeLittle;
    } else if (p.national) {
        f.storage = Storage::National;
        f.bigEndian = options.nationalByteOrder != ByteOrder::Little;
    } else if (!p.numeric) {
        f.storage = Storage::Text;
    } else {
        f.storage = usage == Usage::Packed   ? Storage::Packed
                    : usage == Usage::Binary ? Storage::Binary
                    : usage == Usage::Native ? Storage::Binary
                                             : Storage::Display;
        f.bigEndian = usage != Usage::Native || options.nativeByteOrder == ByteOrder::Big;
        f.digits = uint16_t(p.digits);
        f.scale = int16_t(p.scale);
        f.isSigned = p.isSigned;
        f.signLeading = sign == 1;
        f.signSeparate = separate && p.isSigned;
        f.pointAt = p.pointAt;
    }
    layout->fields.push_back(f);
    return true;
}

// The count field of a table: a whole number laid out before it.
bool Parser::addTable(const Item& item, Layout* layout)
{
    if (tablesAround || table >= 0)
        return fail(item.line, "OCCURS DEPENDING ON inside another table is not read: the table " + item.name +
                                   " lies in one");
    int32_t counter = -1;
    for (size_t i = layout->fields.size(); i-- > 0;)
        if (layout->fields[i].name == item.dependingOn) {
            counter = int32_t(i);
            break;
        }
    if (counter < 0)
        return fail(item.line, "DEPENDING ON " + item.dependingOn + ": no item of that name comes before the table");
    const FieldLayout& c = layout->fields[size_t(counter)];
    if (c.storage == Storage::Text || c.storage == Storage::National || c.storage == Storage::Float || c.scale != 0 ||
        c.table >= 0)
        return fail(item.line, "DEPENDING ON " + item.dependingOn + ": the count field is not a whole number");
    if (layout->tables.size() >= 1000)
        return fail(item.line, "the record has more than 1000 OCCURS DEPENDING ON tables");
    DependingTable t;
    t.name = item.name.empty() ? std::string("FILLER") : item.name;
    t.counter = uint32_t(counter);
    t.minimum = item.minOccurs;
    t.maximum = item.occurs;
    t.elementSize = uint32_t(item.size);
    layout->tables.push_back(t);
    return true;
}

bool Parser::layOut(const Item& item, uint64_t offset, const std::string& suffix, Usage usage, int sign,
                    bool separate, Layout* layout)
{
    if (item.usage != Usage::Inherit)
        usage = item.usage;
    if (item.sign) {
        sign = item.sign;
        separate = item.signSeparate;
    }
    const bool depending = !item.dependingOn.empty();
    if (depending && !addTable(item, layout))
        return false;
    const int32_t outerSegment = segment;
    const int32_t group = groupIndex(item.name);
    if (group >= 0) {
        if (segment >= 0)
            return fail(item.line, "the segment group " + item.name + " lies in the segment group " +
                                       options.segments[size_t(segment)].group);
        segment = group;
    }
    if (item.hasOccurs && !depending)
        ++tablesAround;
    for (uint32_t k = 0; k < item.occurs; ++k) {
        const std::string name = item.hasOccurs ? suffix + "-" + std::to_string(k + 1) : suffix;
        const uint64_t start = offset + uint64_t(k) * item.size;
        if (depending) {
            table = int32_t(layout->tables.size() - 1);
            occurrence = k;
        }
        if (item.hasPicture || item.children.empty()) {
            if (!item.name.empty() && !addField(item, start, name, usage, sign, separate, layout))
                return false;
            continue;
        }
        uint64_t at_ = start;
        uint64_t baseAt = start; // where the item a REDEFINES names lies
        for (const auto& child : item.children) {
            if (!child->redefines.empty()) {
                // Another description of the bytes gives columns only as a record type.
                if (groupIndex(child->name) >= 0 &&
                    !layOut(*child, baseAt, name, usage, sign, separate, layout))
                    return false;
                continue;
            }
            if (!layOut(*child, at_, name, usage, sign, separate, layout))
                return false;
            baseAt = at_;
            at_ += child->area;
        }
    }
    segment = outerSegment;
    if (depending)
        table = -1;
    if (item.hasOccurs && !depending)
        --tablesAround;
    return true;
}

} // namespace

bool parseCopybook(const std::string& text, const FddOptions& options, Layout* layout, std::string* error)
{
    std::vector<Token> tokens;
    if (!tokenizeCopybook(text, options.sourceFormat, &tokens, error))
        return false;
    Parser parser(tokens, options, error);
    return parser.parse(layout);
}

} // namespace cobolaccess

// Laying a copybook's items out: the bytes of each item, their offsets in the
// record, the tables whose size a field gives, and the record types of a file
// that holds several.
#include "copybook_parser.h"

#include "string_text.h"

namespace cobolaccess {
namespace copybook {

// Sizes follow the chosen convention up to 18 digits: 2 digits take 1 byte under Size1248 and 2
// bytes otherwise, 5 to 9 digits take 4, and 10 to 18 take 8. The tests run in ascending order, so
// each one relies on the smaller counts having returned already.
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
    // Signed items give up one bit to the sign. For 22 signed digits, 10^22 - 1 needs 74 bits: 9
    // bytes offer 71 and 10 bytes offer 79, so the loop stops at 10. The bound of 16 also keeps
    // the shift below the 128 bits of the type.
    uint32_t bytes = 9;
    while (bytes < 16 && (largest >> (bytes * 8 - (isSigned ? 1 : 0))) != 0)
        ++bytes;
    return bytes;
}

// An unnamed item never matches, even if a segment was given an empty group name. When two
// segments name the same group, the first index wins.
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
    // Each later record starts at offset 0 because it is another description of the same record
    // bytes. Later records that no segment names give no columns. The sizes layOut reads must
    // already have been set by computeSize.
    for (size_t r = 1; r < records.size(); ++r)
        if (groupIndex(records[r]->name) >= 0 &&
            !layOut(*records[r], 0, std::string(), Usage::Display, 0, false, layout))
            return false;
    // A group counts as found only when some column carries its index, so a group holding nothing
    // but FILLER fails here. So does a second segment naming the same group, since groupIndex
    // gives its columns to the first.
    for (size_t g = 0; g < options.segments.size(); ++g) {
        bool found = false;
        for (const FieldLayout& f : layout->fields)
            found = found || f.segment == int32_t(g);
        if (!found)
            return fail(records[0]->line, "the segment group " + options.segments[g].group +
                                              " is no group of the record (or has no columns)");
    }
    // The lookup runs before the renaming below, so the option is compared with names as the
    // copybook gives them. What is kept is an index, which the renaming does not disturb.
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
    // Uses are counted in a copy of the names taken before any change. With ID in groups A and B,
    // both become A-ID and B-ID; counting in the live list would find the second ID alone after
    // the first was renamed and leave it bare.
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
    // The first column of that name decides: if it is text, national, floating, scaled or in a
    // depending table, the answer is -1 and no later column of the same name is tried.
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

// Works from the leaves up, handing USAGE and SIGN down to items that give none of their own. It
// sets size, one occurrence, and area, all occurrences; layOut steps through the record by these
// two, so it must run afterwards.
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
    // COMP-1 or COMP-2 on a group only passes down to its items. The size is set here just for an
    // item without children, and a group goes on to the summing below.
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
            // A separate sign takes a byte of its own: 4 characters with S and SEPARATE give 5
            // bytes. An unsigned item under a group's SIGN clause gets no extra byte, and addField
            // applies the same condition.
            item->size = p.characters + (p.isSigned && separate ? 1 : 0);
        } else if (p.pointAt >= 0) {
            return fail(item->line, label + " has a \".\" in its picture, which only USAGE DISPLAY stores");
        } else if (usage == Usage::Packed) {
            // Two digits share a byte and the sign takes a half byte, also for unsigned items. So
            // 4 digits and 5 digits both take 3 bytes.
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
                // The base stays the last item that was not itself a redefinition, so several
                // redefinitions in a row must all name that same item.
                if (!base || base->name != child->redefines)
                    return fail(child->line, "REDEFINES " + child->redefines +
                                                 " does not name the item before it at the same level");
                // The area is as large as its largest description; what
                // follows comes after all of it.
                if (child->area > base->area) {
                    // Only the growth is added. With a base of 10 bytes, a redefinition of 14 adds
                    // 4 and raises the base's area to 14, and a further one of 12 adds nothing.
                    // The base's size is untouched, so its own columns keep their width.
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
    // Redefinitions skip the check inside the loop, so this one also catches their growth. A
    // record of exactly 16777216 bytes passes. The limit is what lets addField narrow offsets and
    // sizes to 32 bits.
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
    // The number of depending tables entered so far, leaving out the one the column lies in. A
    // column in the first table gets 0, and one after that table gets 1.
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
        // Only USAGE NATIVE follows the byte order option; binary, packed and display items are
        // marked big-endian whatever it says.
        f.bigEndian = usage != Usage::Native || options.nativeByteOrder == ByteOrder::Big;
        f.digits = uint16_t(p.digits);
        f.scale = int16_t(p.scale);
        f.isSigned = p.isSigned;
        // With no SIGN clause, sign is 0 and the column counts as trailing, the same as an
        // explicit 2.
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
    // Refuses a depending table inside a fixed one (tablesAround) or inside another depending one
    // (table). Since these never nest, a single table and occurrence pair is enough state for
    // layOut.
    if (tablesAround || table >= 0)
        return fail(item.line, "OCCURS DEPENDING ON inside another table is not read: the table " + item.name +
                                   " lies in one");
    int32_t counter = -1;
    // Searching backwards picks the nearest earlier column when a name occurs more than once. The
    // table's own items are not in the list yet, so none of them can be its counter.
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

// Walks the tree in record order, adding one column per named elementary item and occurrence. The
// members table, occurrence, segment and tablesAround tell addField and addTable where the walk
// is. They are put back at the end so that the next sibling starts clean; after a failure they are
// not.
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
    // The record type holds for everything below this item, and a column carries just one, so a
    // named group inside another is refused.
    if (group >= 0) {
        if (segment >= 0)
            return fail(item.line, "the segment group " + item.name + " lies in the segment group " +
                                       options.segments[size_t(segment)].group);
        segment = group;
    }
    if (item.hasOccurs && !depending)
        ++tablesAround;
    // A depending table is laid out at its maximum count, so there are columns for occurrences
    // that a given record may lack.
    for (uint32_t k = 0; k < item.occurs; ++k) {
        // Nested tables add one number per level: CELL in the third occurrence of an inner table,
        // within the second of an outer one, becomes CELL-2-3.
        const std::string name = item.hasOccurs ? suffix + "-" + std::to_string(k + 1) : suffix;
        const uint64_t start = offset + uint64_t(k) * item.size;
        if (depending) {
            // The last table in the list is this item's own in every pass, because addTable
            // refuses to add another while table is set.
            table = int32_t(layout->tables.size() - 1);
            occurrence = k;
        }
        if (item.hasPicture || item.children.empty()) {
            // An elementary FILLER gives no column, but its bytes still count because the parent
            // advances by its area.
            if (!item.name.empty() && !addField(item, start, name, usage, sign, separate, layout))
                return false;
            continue;
        }
        uint64_t at_ = start;
        uint64_t baseAt = start; // where the item a REDEFINES names lies
        for (const auto& child : item.children) {
            // A redefinition starts where its base started and does not move at_, since the base's
            // area already covers the largest description. This must match how computeSize summed
            // the children.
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

} // namespace copybook
} // namespace cobolaccess

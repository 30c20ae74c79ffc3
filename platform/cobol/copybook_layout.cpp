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
                if (!base || !qualifies(base, child->redefines))
                    return fail(child->line, "REDEFINES " + child->redefines.text() +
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
    f.shiftIndex = tablesEnded;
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
    lastField[&item] = int32_t(layout->fields.size());
    fieldDescription.push_back(description);
    layout->fields.push_back(f);
    return true;
}

// The count field of a table: a whole number laid out before it, in no
// table the table itself is not in (in an outer table, the count of the same
// occurrence).
bool Parser::addTable(const Item& item, Layout* layout)
{
    const std::string name = item.dependingOn.text();
    const Item* count = resolve(item.dependingOn, item.line, "DEPENDING ON",
                                "DEPENDING ON " + name + ": no item of that name comes before the table");
    if (!count)
        return false;
    const int32_t counter = fieldOf(count);
    if (counter < 0)
        return fail(item.line, "DEPENDING ON " + name + ": no item of that name comes before the table");
    for (const Item* a = count; a; a = a->parent) {
        bool around = false;
        for (const Item* b = &item; b && !around; b = b->parent)
            around = a == b;
        if (a->hasOccurs && !around)
            return fail(item.line, "DEPENDING ON " + name + ": the count field lies in a table (" +
                                       (a->name.empty() ? std::string("FILLER") : a->name) +
                                       ") that does not hold the table " + item.name);
    }
    const FieldLayout& c = layout->fields[size_t(counter)];
    if (c.storage == Storage::Text || c.storage == Storage::National || c.storage == Storage::Float || c.scale != 0)
        return fail(item.line, "DEPENDING ON " + name + ": the count field is not a whole number");
    if (layout->tables.size() >= 10000)
        return fail(item.line, "the record has more than 10000 OCCURS DEPENDING ON tables (counting a table "
                               "inside another once for each occurrence of the outer one)");
    DependingTable t;
    t.name = item.name.empty() ? std::string("FILLER") : item.name;
    t.counter = uint32_t(counter);
    t.minimum = item.minOccurs;
    t.maximum = item.occurs;
    t.elementSize = uint32_t(item.size);
    t.firstField = uint32_t(layout->fields.size());
    t.parent = table;
    t.parentOccurrence = occurrence;
    t.segment = segment;
    layout->tables.push_back(t);
    return true;
}

// Whether the child-th item of parent gives no columns: an area that record
// types (segment groups) redefine, unless it holds the segment field.
bool Parser::leftOut(const Item& parent, size_t child) const
{
    const Item& base = *parent.children[child];
    if (groups.empty() || groupIndex(base.name) >= 0)
        return false;
    for (const Item* a = segmentItem; a; a = a->parent)
        if (a == &base)
            return false;
    for (size_t k = child + 1; k < parent.children.size() && !parent.children[k]->redefines.empty(); ++k)
        if (groupIndex(parent.children[k]->name) >= 0)
            return true;
    return false;
}

bool Parser::layChildren(const Item& item, uint64_t start, const std::string& name, Usage usage, int sign,
                         bool separate, Layout* layout)
{
    uint64_t at_ = start;
    uint64_t baseAt = start; // where the item a REDEFINES names lies
    const std::string* baseName = nullptr;
    for (size_t k = 0; k < item.children.size(); ++k) {
        const Item& child = *item.children[k];
        if (!child.redefines.empty()) {
            // Another description of the bytes gives columns as a record
            // type, or with redefines = all.
            const bool type = groupIndex(child.name) >= 0;
            if (!type && !options.redefinesAll)
                continue;
            const int32_t outer = description;
            if (!type) {
                description = int32_t(descriptionNames.size());
                descriptionNames.push_back(!child.name.empty() ? child.name
                                           : baseName && !baseName->empty() ? *baseName
                                                                            : std::string("FILLER"));
            }
            if (!layOut(child, baseAt, name, usage, sign, separate, layout))
                return false;
            description = outer;
            continue;
        }
        if (!leftOut(item, k) && !layOut(child, at_, name, usage, sign, separate, layout))
            return false;
        baseAt = at_;
        baseName = &child.name;
        at_ += child.area;
    }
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
    const int32_t outerSegment = segment;
    const int32_t outerDescription = description;
    const int32_t group = groupIndex(item.name);
    if (group >= 0) {
        if (segment >= 0)
            return fail(item.line, "the segment group " + item.name + " lies in the segment group " +
                                       groups[size_t(segment)]);
        segment = group;
        description = int32_t(descriptionNames.size());
        descriptionNames.push_back(item.name);
    }
    const bool depending = !item.dependingOn.empty();
    if (depending && !addTable(item, layout))
        return false;
    const int32_t outerTable = table;
    const uint32_t outerOccurrence = occurrence;
    const int32_t own = int32_t(layout->tables.size()) - 1;
    for (uint32_t k = 0; k < item.occurs; ++k) {
        const std::string name = item.hasOccurs ? suffix + "-" + std::to_string(k + 1) : suffix;
        const uint64_t start = offset + uint64_t(k) * item.size;
        if (depending) {
            table = own;
            occurrence = k;
        }
        if (item.hasPicture || item.children.empty()) {
            if (!item.name.empty() && !addField(item, start, name, usage, sign, separate, layout))
                return false;
            continue;
        }
        if (!layChildren(item, start, name, usage, sign, separate, layout))
            return false;
    }
    table = outerTable;
    occurrence = outerOccurrence;
    if (depending) {
        layout->tableEnds.push_back(uint32_t(own));
        ++tablesEnded;
    }
    segment = outerSegment;
    description = outerDescription;
    return true;
}

} // namespace copybook
} // namespace cobolaccess

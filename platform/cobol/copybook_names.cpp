// Names in a copybook: data names resolved with their qualifiers (OF, IN)
// wherever a clause or an FDD key names an item, the record types of the
// segment lines, and column names made unique where several descriptions of
// one area use a name.
#include "copybook_parser.h"

#include "string_text.h"

namespace cobolaccess {
namespace copybook {

bool qualifies(const Item* item, const QualifiedName& name)
{
    if (!item || name.parts.empty() || item->name != name.parts[0])
        return false;
    const Item* a = item->parent;
    for (size_t k = 1; k < name.parts.size(); ++k) {
        while (a && a->name != name.parts[k])
            a = a->parent;
        if (!a)
            return false;
        a = a->parent;
    }
    return true;
}

void Parser::indexNames(Item* item)
{
    if (!item->name.empty())
        byName[item->name].push_back(item);
    for (auto& child : item->children)
        indexNames(child.get());
}

// The one item name names, or null after failing with missing (no such
// item) or with the items the name is ambiguous between.
const Item* Parser::resolve(const QualifiedName& name, int line, const std::string& use, const std::string& missing)
{
    const auto found = byName.find(name.parts[0]);
    std::vector<const Item*> matches;
    if (found != byName.end())
        for (const Item* item : found->second)
            if (qualifies(item, name))
                matches.push_back(item);
    if (matches.empty()) {
        fail(line, missing);
        return nullptr;
    }
    if (matches.size() > 1) {
        std::string lines;
        for (size_t i = 0; i < matches.size() && i < 5; ++i)
            lines += (i ? ", " : "") + where(matches[i]->line);
        fail(line, use + " " + name.text() + ": " + std::to_string(matches.size()) +
                       " items have that name (" + lines + (matches.size() > 5 ? ", ..." : "") +
                       "); qualify it with OF and the group it lies in");
        return nullptr;
    }
    return matches[0];
}

// The last column the item gave, or -1.
int32_t Parser::fieldOf(const Item* item) const
{
    const auto f = lastField.find(item);
    return f == lastField.end() ? -1 : f->second;
}

// The column of a whole number outside any table, or -1.
int32_t Parser::wholeNumberField(const Layout& layout, const Item* item) const
{
    for (const Item* a = item; a; a = a->parent)
        if (a->hasOccurs)
            return -1;
    const int32_t i = fieldOf(item);
    if (i < 0)
        return -1;
    const FieldLayout& f = layout.fields[size_t(i)];
    return f.storage == Storage::Text || f.storage == Storage::National || f.storage == Storage::Float ||
                   f.scale != 0
               ? -1
               : i;
}

int32_t Parser::groupIndex(const std::string& name) const
{
    if (name.empty())
        return -1;
    for (size_t i = 0; i < groups.size(); ++i)
        if (groups[i] == name)
            return int32_t(i);
    return -1;
}

// The record types: later records that a segment names, the segment field,
// and every named group found.
bool Parser::segments(const std::vector<std::unique_ptr<Item>>& records, Layout* layout)
{
    for (size_t r = 1; r < records.size(); ++r)
        if (groupIndex(records[r]->name) >= 0 &&
            !layOut(*records[r], 0, std::string(), Usage::Display, 0, false, layout))
            return false;
    std::vector<bool> found(groups.size(), false);
    for (const FieldLayout& f : layout->fields)
        if (f.segment >= 0)
            found[size_t(f.segment)] = true;
    for (size_t g = 0; g < groups.size(); ++g)
        if (!found[g])
            return fail(records[0]->line,
                        "the segment group " + groups[g] + " is no group of the record (or has no columns)");
    layout->segmentField = fieldOf(segmentItem);
    if (layout->segmentField < 0)
        return fail(records[0]->line, "the segment-field " + options.segmentField + " is no item of the record");
    const FieldLayout& key = layout->fields[size_t(layout->segmentField)];
    if (key.storage != Storage::Text && key.storage != Storage::Display)
        return fail(records[0]->line, "the segment-field " + options.segmentField +
                                          " is not an item of characters or zoned digits");
    bool inTable = false;
    for (const Item* a = segmentItem; a; a = a->parent)
        inTable = inTable || a->hasOccurs;
    if (inTable || key.size > 64)
        return fail(records[0]->line, "the segment-field " + options.segmentField +
                                          " lies in a table or is longer than 64 bytes");
    // The record type must be known before the tables of a type are read.
    for (const DependingTable& t : layout->tables)
        if (t.segment >= 0 && uint32_t(layout->segmentField) >= t.firstField)
            return fail(records[0]->line, "the segment-field " + options.segmentField + " comes after the table " +
                                              t.name + " of the record type " + groups[size_t(t.segment)]);
    layout->segmentGroups = groups;
    for (size_t i = 0; i < options.segments.size(); ++i) {
        BSTR value = stringFromUtf8(options.segments[i].value);
        if (!value)
            return fail(records[0]->line, "out of memory");
        layout->segmentValues.emplace_back(value, stringLength(value));
        freeString(value);
        layout->segmentValueGroups.push_back(groupOfSegment[i]);
    }
    return true;
}

// A column name that more than one description of an area uses is given,
// inside a redefining description or a record type, that description's name
// and "-" before it; names in the first description and the common part stay.
void Parser::uniqueNames(Layout* layout) const
{
    std::unordered_map<std::string, uint32_t> uses;
    uses.reserve(layout->fields.size());
    for (const FieldLayout& f : layout->fields)
        ++uses[f.name];
    for (size_t i = 0; i < layout->fields.size(); ++i) {
        FieldLayout& f = layout->fields[i];
        const int32_t d = fieldDescription[i];
        if (d >= 0 && uses[f.name] > 1)
            f.name = descriptionNames[size_t(d)] + "-" + f.name;
    }
}

} // namespace copybook
} // namespace cobolaccess

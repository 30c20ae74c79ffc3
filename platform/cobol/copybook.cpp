// Copybook entries to a tree of items by level number, then laid out (see
// copybook_layout.cpp): sizes summed from the leaves up, the first record's
// items placed at their offsets, OCCURS repeated with the occurrence number in
// the name.
#include "copybook.h"

#include "copybook_parser.h"

#include <cctype>

namespace cobolaccess {

namespace copybook {

namespace {

// Compares exactly, against words in capitals. A quoted literal with the same text is not a word,
// so it cannot start a clause.
bool isWord(const Token& t, const char* word) { return !t.literal && !t.period && t.text == word; }

// Digits alone, at least one, so std::stoi and std::stoul find a number in the text; callers limit
// its length themselves. The cast is needed because isdigit is undefined for negative char values.
bool isNumber(const Token& t)
{
    if (t.literal || t.period || t.text.empty())
        return false;
    for (char c : t.text)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

// Tells a nameless item from a named one (in 05 PIC X the word PIC is no name) and ends the key
// and index lists of OCCURS. It also holds words that clauses() refuses, such as SYNC or POINTER,
// so that these are reported as clauses and not taken for names.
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

} // namespace

std::string QualifiedName::text() const
{
    std::string s;
    for (const std::string& p : parts)
        s += (s.empty() ? "" : " OF ") + p;
    return s;
}

bool qualifiedFromText(const std::string& text, QualifiedName* name)
{
    name->parts.clear();
    std::vector<std::string> words;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
            ++i;
        size_t j = i;
        while (j < text.size() && text[j] != ' ' && text[j] != '\t')
            ++j;
        if (j > i)
            words.push_back(text.substr(i, j - i));
        i = j;
    }
    if (words.size() % 2 == 0)
        return false;
    for (size_t w = 0; w < words.size(); ++w) {
        const bool joiner = words[w] == "OF" || words[w] == "IN";
        if ((w % 2 == 1) != joiner)
            return false;
        if (!joiner)
            name->parts.push_back(words[w]);
    }
    return true;
}

bool Parser::parse(const std::string& recordName, Layout* layout)
{
    std::vector<std::unique_ptr<Item>> records;
    while (peek())
        if (!entry(recordName, &records))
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
    for (auto& r : records)
        indexNames(r.get());
    for (const SegmentGroup& g : options.segments) {
        size_t k = 0;
        while (k < groups.size() && groups[k] != g.group)
            ++k;
        if (k == groups.size())
            groups.push_back(g.group);
        groupOfSegment.push_back(int32_t(k));
    }
    if (!options.segmentField.empty()) {
        QualifiedName key;
        if (!qualifiedFromText(options.segmentField, &key))
            return fail(records[0]->line, "the segment-field " + options.segmentField + " is no data name");
        segmentItem = resolve(key, records[0]->line, "the segment-field",
                              "the segment-field " + options.segmentField + " is no item of the record");
        if (!segmentItem)
            return false;
    }
    if (!layOut(*records[0], 0, std::string(), Usage::Display, 0, false, layout))
        return false;
    if (!options.segmentField.empty() && !segments(records, layout))
        return false;
    uniqueNames(layout);
    if (!options.recordLengthField.empty()) {
        QualifiedName name;
        if (!qualifiedFromText(options.recordLengthField, &name))
            return fail(records[0]->line, "the record-length-field " + options.recordLengthField + " is no data name");
        const Item* item =
            resolve(name, records[0]->line, "the record-length-field",
                    "the record-length-field " + options.recordLengthField +
                        " is no whole-number item of the record outside a table");
        if (!item)
            return false;
        layout->lengthField = wholeNumberField(*layout, item);
        if (layout->lengthField < 0)
            return fail(records[0]->line, "the record-length-field " + options.recordLengthField +
                                              " is no whole-number item of the record outside a table");
    }
    return true;
}

bool Parser::entry(const std::string& recordName, std::vector<std::unique_ptr<Item>>* records)
{
    const Token& first = tokens[at];
    if (first.period) {
        ++at;
        return true;
    }
    // COPY statements were replaced by their members before (copybook_copy.cpp).
    if (isWord(first, "REPLACE"))
        return fail(first.line, "REPLACE statements are not read; give the copybook with its text in place");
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
    if (records->empty()) {
        // A copybook of a record's body only (its entries start at level 05
        // or 10): the body of one record named after the copybook.
        auto record = std::make_unique<Item>();
        record->level = 1;
        record->line = item->line;
        record->name = recordName;
        open.push_back(record.get());
        records->push_back(std::move(record));
    }
    while (!open.empty() && open.back()->level >= item->level)
        open.pop_back();
    if (open.empty())
        return fail(item->line, "level " + std::to_string(item->level) + " comes before any 01 level");
    Item* parent = open.back();
    if (parent->hasPicture)
        return fail(item->line, "the elementary item " + (parent->name.empty() ? "FILLER" : parent->name) +
                                    " (" + where(parent->line) + ") has subordinate items");
    item->parent = parent;
    open.push_back(item.get());
    parent->children.push_back(std::move(item));
    return true;
}

// A data name and its qualifiers (OF or IN a group, as many as given).
bool Parser::qualifiedName(const std::string& clause, int line, QualifiedName* name)
{
    name->parts.clear();
    for (;;) {
        if (!peek() || peek()->period || peek()->literal || isClauseWord(*peek()))
            return fail(line, clause + (name->parts.empty() ? " without a name"
                                                           : " " + name->text() + " OF without a group name"));
        name->parts.push_back(peek()->text);
        ++at;
        if (!peek() || !(isWord(*peek(), "OF") || isWord(*peek(), "IN")))
            return true;
        ++at;
    }
}

// Steps over one value without keeping it, as it does not affect the layout. A second literal
// would go back to clauses() and be refused there.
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
        if (!qualifiedName("DEPENDING ON", line, &item->dependingOn))
            return false;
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
            if (!qualifiedName("REDEFINES", line, &item->redefines))
                return false;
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

} // namespace copybook


// The name of the record of a copybook that starts below level 01: its
// file's name without folder and ending, in upper case.
static std::string recordNameOf(const std::string& path)
{
    std::string name = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
    const size_t dot = name.find('.');
    if (dot != std::string::npos && dot > 0)
        name.erase(dot);
    for (char& c : name)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return name.empty() ? std::string("RECORD") : name;
}

bool parseCopybook(const std::string& text, const FddOptions& options, Layout* layout, std::string* error)
{
    std::vector<Token> tokens;
    std::vector<copybook::SourceOrigin> origins;
    std::vector<std::string> warnings;
    if (!copybook::copybookWords(text, options, &tokens, &origins, &warnings, error))
        return false;
    copybook::Parser parser(tokens, options, error);
    parser.origins = std::move(origins);
    if (!parser.parse(recordNameOf(options.copybookPath), layout))
        return false;
    for (const std::string& w : warnings)
        layout->warnings.push_back("copybook " + options.copybookPath + ", " + w);
    return true;
}

} // namespace cobolaccess

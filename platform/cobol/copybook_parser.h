// The copybook reader's inner parts shared by its two files: the tree of
// items an entry gives, and the parser that reads entries into it and lays
// the first record out.
// Functions returning bool return true when they worked.
#pragma once

#include "copybook_copy.h"
#include "copybook_tokens.h"
#include "layout.h"
#include "picture.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace cobolaccess {
namespace copybook {

constexpr uint64_t kMaxRecord = 1u << 24;

enum class Usage { Inherit, Display, Binary, Native, Packed, National, Float1, Float2 };

// A data name with the groups that qualify it: N OF G1 IN REC is {N, G1, REC}.
struct QualifiedName {
    std::vector<std::string> parts;
    bool empty() const { return parts.empty(); }
    std::string text() const;
};

// "N OF G1 IN REC" (upper case, blanks between words) as a qualified name;
// false when the words are not names joined by OF or IN.
bool qualifiedFromText(const std::string& text, QualifiedName* name);

struct Item;
// Whether name names item: its own name first, then groups it lies in, each
// further out than the one before.
bool qualifies(const Item* item, const QualifiedName& name);

struct Item {
    int level = 0;
    int line = 0;
    std::string name; // empty for FILLER and unnamed items
    Item* parent = nullptr;
    QualifiedName redefines;
    bool hasPicture = false;
    Picture picture;
    Usage usage = Usage::Inherit;
    int sign = 0; // 0 none given, 1 leading, 2 trailing
    bool signSeparate = false;
    uint32_t occurs = 1;
    bool hasOccurs = false;  // numbered "-n" also for OCCURS 1
    uint32_t minOccurs = 0;  // OCCURS m TO n
    QualifiedName dependingOn; // OCCURS ... DEPENDING ON
    std::vector<std::unique_ptr<Item>> children;
    uint64_t size = 0; // one occurrence
    uint64_t area = 0; // all occurrences, or the largest description of the bytes when others redefine it
};

class Parser {
public:
    Parser(const std::vector<Token>& tokens, const FddOptions& options, std::string* error)
        : tokens(tokens), options(options), error(error)
    {
    }

    // recordName names the record of a copybook that starts below level 01.
    bool parse(const std::string& recordName, Layout* layout);

private:
    bool fail(int line, const std::string& why)
    {
        *error = where(line) + ": " + why;
        return false;
    }
    std::string where(int line) const { return lineWhere(origins, line); }
    const Token* peek() const { return at < tokens.size() ? &tokens[at] : nullptr; }
    bool entry(const std::string& recordName, std::vector<std::unique_ptr<Item>>* records);
    bool clauses(Item* item);
    bool skipValue(int line);
    bool qualifiedName(const std::string& clause, int line, QualifiedName* name);
    bool occursClause(Item* item, int line);
    bool computeSize(Item* item, Usage usage, int sign, bool separate);
    void indexNames(Item* item);
    const Item* resolve(const QualifiedName& name, int line, const std::string& use, const std::string& missing);
    int32_t fieldOf(const Item* item) const;
    bool addTable(const Item& item, Layout* layout);
    int32_t wholeNumberField(const Layout& layout, const Item* item) const;
    int32_t groupIndex(const std::string& name) const;
    bool segments(const std::vector<std::unique_ptr<Item>>& records, Layout* layout);
    void uniqueNames(Layout* layout) const;
    bool leftOut(const Item& parent, size_t child) const;
    bool layOut(const Item& item, uint64_t offset, const std::string& suffix, Usage usage, int sign, bool separate,
                Layout* layout);
    bool layChildren(const Item& item, uint64_t start, const std::string& name, Usage usage, int sign,
                     bool separate, Layout* layout);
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
    int32_t segment = -1;    // the record type being laid out
    int32_t description = -1; // the redefining description (or record type) being laid out
    // The distinct groups of the segment lines, and the group of each line.
    std::vector<std::string> groups;
    std::vector<int32_t> groupOfSegment;
    std::unordered_map<std::string, std::vector<const Item*>> byName;
    std::unordered_map<const Item*, int32_t> lastField; // the last column an item gave
    std::vector<int32_t> fieldDescription; // by column: the description it lies in
    std::vector<std::string> descriptionNames;
    const Item* segmentItem = nullptr; // the segment-field
    uint32_t tablesEnded = 0;

public:
    std::vector<SourceOrigin> origins; // of the lines of COPY members
};

} // namespace copybook
} // namespace cobolaccess

// The copybook reader's inner parts shared by its two files: the tree of
// items an entry gives, and the parser that reads entries into it and lays
// the first record out.
// Functions returning bool return true when they worked.
#pragma once

#include "copybook_tokens.h"
#include "layout.h"
#include "picture.h"

#include <memory>
#include <string>
#include <vector>

namespace cobolaccess {
namespace copybook {

constexpr uint64_t kMaxRecord = 1u << 24;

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

} // namespace copybook
} // namespace cobolaccess

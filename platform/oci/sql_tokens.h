// SQL text as tokens: words (upper-cased, with their text as written),
// double-quoted names, placeholders, string literals and symbols.
#pragma once

#include <string>
#include <vector>

namespace ocistandin {

struct Token
{
    enum Kind { Word, Quoted, Placeholder, Text, Symbol } kind;
    std::string text; // words upper-cased, quoted names as written
    std::string raw;  // words as written
    size_t begin = 0, end = 0; // where the token stands in the text
};

// Comments are left out.
std::vector<Token> tokenize(const std::string& sql);

bool isSymbol(const std::vector<Token>& t, size_t i, char c);
bool isWord(const std::vector<Token>& t, size_t i, const char* w);

} // namespace ocistandin

// The words of a copybook with their line numbers: comments and sequence
// areas dropped, literals kept whole, the period that ends an entry a word of
// its own.
// Functions returning bool return true when they worked.
#pragma once

#include "layout.h"

#include <functional>
#include <string>
#include <vector>

namespace cobolaccess {

struct Token {
    std::string text; // upper-cased unless a literal
    int line = 0;
    bool literal = false;
    bool period = false;
};

// False with "line N: reason" in *error.
bool tokenizeCopybook(const std::string& text, SourceFormat form, std::vector<Token>* tokens, std::string* error);

// The same for text whose first line is numbered firstLine among the lines
// of all tokens, appended to *tokens; where(n) names line n in a message.
// *column7Line: the first fixed-form line whose entry starts in column 7
// (a digit or letter there that is no indicator), 0 when none.
bool tokenizeCopybook(const std::string& text, SourceFormat form, int firstLine,
                      const std::function<std::string(int)>& where, std::vector<Token>* tokens, int* column7Line,
                      std::string* error);

} // namespace cobolaccess

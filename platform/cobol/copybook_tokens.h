// The words of a copybook with their line numbers: comments and sequence
// areas dropped, literals kept whole, the period that ends an entry a word of
// its own.
// Functions returning bool return true when they worked.
#pragma once

#include "layout.h"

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

} // namespace cobolaccess

// COPY statements of a copybook: each replaced by the words of its member
// (found beside the copybook or in the copybook-path folders), with the
// REPLACING phrase applied; the lines of members numbered after those of the
// copybook, so that a message can name the member and the line.
// Functions returning bool return true when they worked.
#pragma once

#include "copybook_tokens.h"

#include <string>
#include <vector>

namespace cobolaccess {
namespace copybook {

// Lines numbered from first on are the lines of member name, copied by the
// COPY statement at line copiedAt.
struct SourceOrigin {
    int first = 0;
    std::string name;
    int copiedAt = 0;
};

// "line 12", or "line 3 of the member ADDR (COPY at line 12)".
std::string lineWhere(const std::vector<SourceOrigin>& origins, int line);

// The words of the copybook text with its COPY statements replaced; the
// entries-in-column-7 warning of each file read in *warnings. False with
// "line N: reason" (or the member's line) in *error.
bool copybookWords(const std::string& text, const FddOptions& options, std::vector<Token>* tokens,
                   std::vector<SourceOrigin>* origins, std::vector<std::string>* warnings, std::string* error);

} // namespace copybook
} // namespace cobolaccess

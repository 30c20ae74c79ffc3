// Reading a record layout from a COBOL copybook: level numbers, PICTURE,
// USAGE, SIGN, OCCURS and REDEFINES clauses, in fixed or free source form.
// Functions returning bool return true when they worked.
#pragma once

#include "layout.h"

#include <string>

namespace cobolaccess {

// The columns of the first record the text describes (FILLER and items that
// redefine others left out); the record size is that of the largest record.
// False with "line N: reason" in *error.
bool parseCopybook(const std::string& text, const FddOptions& options, Layout* layout, std::string* error);

} // namespace cobolaccess

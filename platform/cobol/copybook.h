// Reading a record layout from a COBOL copybook: level numbers, PICTURE,
// USAGE, SIGN, OCCURS and REDEFINES clauses, in fixed or free source form,
// with the members of its COPY statements in place.
// Functions returning bool return true when they worked.
#pragma once

#include "layout.h"

#include <string>

namespace cobolaccess {

// The columns of the first record the text describes (FILLER left out, and
// items that redefine others unless the FDD says redefines = all or they are
// record types); the record size is that of the largest record. Members are
// looked for beside options.copybookPath and in options.copybookFolders.
// False with "line N: reason" in *error; what was read by a looser rule is
// in layout->warnings, each naming the copybook.
bool parseCopybook(const std::string& text, const FddOptions& options, Layout* layout, std::string* error);

} // namespace cobolaccess

// Reading an FDD file: lines "key = value", "#" comments.
// Functions returning bool return true when they worked.
#pragma once

#include "layout.h"

#include <string>

namespace cobolaccess {

// False with the reason (naming the line) in *error.
bool readFddFile(const std::string& path, FddOptions* options, std::string* error);

} // namespace cobolaccess

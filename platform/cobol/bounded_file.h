// Reading a whole small file (an FDD file, a copybook) with a bound, so that
// a path such as /dev/zero or a data file named by mistake cannot take the
// machine's memory.
// Functions returning bool return true when they worked.
#pragma once

#include <cstddef>
#include <string>

namespace cobolaccess {

constexpr size_t kMostFddBytes = size_t(1) << 20;      // 1 MiB
constexpr size_t kMostCopybookBytes = size_t(64) << 20; // 64 MiB

// The file's bytes in *text (a UTF-8 byte order mark left out); false with
// "cannot open the <what> <path>: reason" or "the <what> <path> is larger
// than N MiB" in *error.
bool readBoundedFile(const std::string& path, const char* what, size_t most, std::string* text, std::string* error);

} // namespace cobolaccess

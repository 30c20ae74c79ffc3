// BSTR strings to and from UTF-8 text (paths, names and messages).
#pragma once

#include "com_abi.h"

#include <string>

namespace cobolaccess {

// Bytes that are not UTF-8 become U+FFFD.
BSTR stringFromUtf8(const std::string& text);
std::string utf8FromString(BSTR s);

} // namespace cobolaccess

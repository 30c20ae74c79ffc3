// BSTR strings to and from UTF-8 text (paths, names and messages).
#pragma once

#include "com_abi.h"

#include <string>

namespace cobolaccess {

// Bytes that are not UTF-8 become U+FFFD.
BSTR stringFromUtf8(const std::string& text);
std::string utf8FromString(BSTR s);

// The code units of s, and freeing it.
inline uint32_t stringLength(BSTR s)
{
    uint32_t bytes;
    std::memcpy(&bytes, reinterpret_cast<const char*>(s) - 4, 4);
    return bytes / 2;
}
inline void freeString(BSTR s)
{
    if (s)
        std::free(reinterpret_cast<char*>(s) - 4);
}

} // namespace cobolaccess

// Characters of a code page the C library's iconv knows: a table of the 256
// bytes for a single-byte code page, the converter itself for the others.
// Functions returning bool return true when they worked.
#pragma once

#include "com_abi.h"
#include "layout.h"

#include <string>

namespace cobolaccess {

// Sets options->charTable or options->converter for the code page name; false
// with the reason when iconv does not know it.
bool openCodePage(const std::string& name, FddOptions* options, std::string* error);

// The text of bytes[0..size) through the multi-byte converter; a byte
// sequence the code page does not hold becomes U+FFFD.
HRESULT convertText(const FddOptions& options, const uint8_t* bytes, uint32_t size, BSTR* out);

} // namespace cobolaccess

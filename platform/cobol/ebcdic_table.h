// EBCDIC (code page 037) to Unicode.
#pragma once

extern const char16_t kEbcdicToUnicode[256];

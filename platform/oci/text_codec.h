// Conversion between the environment's text (UTF-16 or UTF-8) and the UTF-8
// SQLite works in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace ocistandin {

// Caller text of `bytes` bytes in UTF-16 (or UTF-8) into UTF-8, ending at the
// first NUL when stopAtNul (length-delimited text keeps its NULs). False when
// a UTF-16 length is odd.
bool callerTextToUtf8(const void* data, size_t bytes, bool utf16, std::string& out, bool stopAtNul = true);

// Appends UTF-8 text as UTF-16 code units (lone or broken sequences become U+FFFD).
void utf8ToUtf16(const char* s, size_t n, std::u16string& out);

// Number of UTF-16 code units UTF-8 text needs.
size_t utf16Length(const char* s, size_t n);

// Writes text in the environment's encoding into a buffer of `capacity` bytes,
// leaving room for a NUL of the encoding when nulTerminate; never splits a
// character. Returns the bytes of text written (without the NUL); `fits` tells
// whether all of it fitted.
size_t writeCallerText(const char* s, size_t n, bool utf16, void* buf, size_t capacity, bool nulTerminate,
                       bool& fits);

// Bytes the whole text takes in the environment's encoding (without a NUL).
size_t callerTextBytes(const char* s, size_t n, bool utf16);

} // namespace ocistandin

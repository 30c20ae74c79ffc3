// UTF-8 to and from the UTF-16LE code units of text cells (unaligned).
#pragma once

#include <cstddef>

namespace utf8 {

// Decodes n bytes of UTF-8 at src into code units at dest, which has room for
// n units (2n bytes). Returns the number of units, or -1 when the bytes are
// not valid UTF-8 (overlong forms, surrogates and values past U+10FFFF
// included).
long decode(const char* src, size_t n, char* dest);

// Bytes the UTF-8 form of count units can take at most.
inline size_t maxEncodedSize(size_t count) { return count * 3; }

// Encodes count code units at units as UTF-8 at dest (room for
// maxEncodedSize(count) bytes); an unpaired surrogate becomes U+FFFD.
// When doubleQuotes is set every '"' is written twice (still within the
// bound: the quote takes 2 of the 3 bytes its unit may use). Returns the end
// of what was written.
char* encode(const char* units, size_t count, char* dest, bool doubleQuotes);

} // namespace utf8

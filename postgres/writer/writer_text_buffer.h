// The writer's statement text of one block: one contiguous buffer that grows
// and is reused from block to block.
// Functions returning bool return true when they worked.
#pragma once

#include <cstddef>
#include <cstring>

namespace pgwriter {

class TextBuffer {
public:
    TextBuffer() = default;
    ~TextBuffer();
    TextBuffer(const TextBuffer&) = delete;
    TextBuffer& operator=(const TextBuffer&) = delete;

    // Allocates the first capacity bytes (a buffer already there is kept).
    bool open(size_t capacity);
    void release();

    // Makes room for need more bytes plus 10. blockRows and rowsInBlock guess
    // what the rest of the block will take. False when memory is exhausted.
    bool reserve(size_t need, int blockRows, int rowsInBlock)
    {
        return pos + need + 10 <= cap || grow(need, blockRows, rowsInBlock);
    }

    // Callers reserve first.
    void append(const char* text, size_t n)
    {
        std::memcpy(base + pos, text, n);
        pos += n;
    }
    void append(char c) { base[pos++] = c; }
    char* end() { return base + pos; }
    void advance(size_t n) { pos += n; }

    const char* data() const { return base; }
    size_t size() const { return pos; }
    size_t capacity() const { return cap; }
    void clear() { pos = 0; }
    void truncate(size_t n) { pos = n; }
    // A NUL byte after the text (not counted in size()).
    bool terminate(int blockRows, int rowsInBlock);

private:
    bool grow(size_t need, int blockRows, int rowsInBlock);
    char* base = nullptr;
    size_t pos = 0;
    size_t cap = 0;
};

} // namespace pgwriter

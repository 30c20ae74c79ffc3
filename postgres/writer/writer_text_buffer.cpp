#include "writer_text_buffer.h"

#include <algorithm>
#include <cstdlib>

namespace pgwriter {

TextBuffer::~TextBuffer() { release(); }

bool TextBuffer::open(size_t capacity)
{
    pos = 0;
    if (base)
        return true;
    base = static_cast<char*>(std::malloc(capacity));
    cap = base ? capacity : 0;
    return base != nullptr;
}

void TextBuffer::release()
{
    std::free(base);
    base = nullptr;
    pos = cap = 0;
}

bool TextBuffer::grow(size_t need, int blockRows, int rowsInBlock)
{
    // Guess the whole block from what its rows took so far, and never grow by
    // less than doubling: a long first row must not make a block's guess huge.
    // Never more than four times either: memory follows the rows that came,
    // not a block size that may be far larger than the input.
    size_t rows = size_t(std::max(rowsInBlock, 1));
    size_t guess = (size_t(std::max(blockRows, 1)) + 10) * (pos / rows + 1);
    size_t wanted = std::min(std::max(guess, 2 * cap), 4 * cap) + 2 * need + 102400;
    char* grown = static_cast<char*>(std::realloc(base, wanted));
    if (!grown)
        return false;
    base = grown;
    cap = wanted;
    return true;
}

bool TextBuffer::terminate(int blockRows, int rowsInBlock)
{
    if (!reserve(1, blockRows, rowsInBlock))
        return false;
    base[pos] = 0;
    return true;
}

} // namespace pgwriter

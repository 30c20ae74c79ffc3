// The store of the result rows held until their statement has ended.
#include "held_result_rows.h"

#include <new>

namespace {
// Bytes of cell pointers in one block.
constexpr size_t kBlockBytes = 256 * 1024;
} // namespace

void HeldResultRows::start(int columns)
{
    release();
    stride = columns > 0 ? size_t(columns) : 1;
    perBlock = int64_t(kBlockBytes / sizeof(char*) / stride);
    if (perBlock < 1)
        perBlock = 1;
}

char** HeldResultRows::add()
{
    const size_t block = size_t(rows / perBlock);
    if (block == blocks.size()) {
        std::unique_ptr<char*[]> fresh(new (std::nothrow) char*[size_t(perBlock) * stride]);
        if (!fresh)
            return nullptr;
        try {
            blocks.push_back(std::move(fresh));
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    }
    char** slots = blocks[block].get() + size_t(rows % perBlock) * stride;
    ++rows;
    return slots;
}

void HeldResultRows::dropLast()
{
    if (rows > 0)
        --rows;
}

void HeldResultRows::release()
{
    rows = 0;
    blocks.clear();
    blocks.shrink_to_fit();
    arena.deepReset(0);
}

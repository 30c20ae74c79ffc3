#include "writer_held_blocks.h"

#include <cstdlib>
#include <new>

#include <sys/mman.h>

HeldBlocks::Block* HeldBlocks::take(size_t bytes)
{
    const size_t room = kBlockBytes - sizeof(Block);
    if (bytes <= room && pool) {
        Block* b = pool;
        pool = b->next;
        b->next = nullptr;
        b->used = 0;
        return b;
    }
    void* memory = nullptr;
    if (bytes <= room) {
        // Aligned to its size, the block can be one huge page: one page
        // fault instead of hundreds when it is first filled.
        if (::posix_memalign(&memory, kBlockBytes, kBlockBytes) != 0)
            return nullptr;
        ::madvise(memory, kBlockBytes, MADV_HUGEPAGE);
    } else {
        // A row larger than a block gets a block of its own.
        memory = std::malloc(sizeof(Block) + bytes);
        if (!memory)
            return nullptr;
    }
    return new (memory) Block{nullptr, bytes <= room ? room : bytes, 0};
}

void HeldBlocks::give(Block* first)
{
    while (first) {
        Block* b = first;
        first = b->next;
        if (b->size == kBlockBytes - sizeof(Block)) {
            b->next = pool;
            pool = b;
        } else {
            std::free(b);
        }
    }
}

void HeldBlocks::release()
{
    while (pool) {
        Block* b = pool;
        pool = b->next;
        std::free(b);
    }
}

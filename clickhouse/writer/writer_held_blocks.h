// Memory blocks for the rows the writer holds, shared by its batches: the
// blocks of a batch whose rows were passed on go back to the pool and take
// the rows of a later batch, so memory stays at what the batches in flight
// hold and is not touched fresh for every batch.
#pragma once

#include <cstddef>

class HeldBlocks {
public:
    struct Block {
        Block* next;
        size_t size; // bytes of data after the block's head
        size_t used;
        char* data() { return reinterpret_cast<char*>(this + 1); }
    };

    HeldBlocks() = default;
    ~HeldBlocks() { release(); }
    HeldBlocks(const HeldBlocks&) = delete;
    HeldBlocks& operator=(const HeldBlocks&) = delete;

    // An empty block with room for at least bytes; null when out of memory.
    Block* take(size_t bytes);
    // Gives back a chain of blocks (linked by next).
    void give(Block* first);
    // Frees the blocks in the pool.
    void release();

    // The blocks' size: one huge page where the system has them.
    static constexpr size_t kBlockBytes = size_t(2) << 20;

private:
    Block* pool = nullptr;
};

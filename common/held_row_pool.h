// Memory for the rows a writer holds, shared by its batches: large chunks that
// go back to the pool when a batch's rows were passed on and take the rows of
// a later batch, so memory stays at what the batches in flight hold.
#pragma once

#include <cstddef>

class HeldRowPool {
public:
    struct Chunk {
        Chunk* next;
        size_t size; // bytes of data after the chunk's head
        size_t used;
        char* data() { return reinterpret_cast<char*>(this + 1); }
    };

    HeldRowPool() = default;
    ~HeldRowPool() { release(); }
    HeldRowPool(const HeldRowPool&) = delete;
    HeldRowPool& operator=(const HeldRowPool&) = delete;

    // An empty chunk with room for at least bytes; null when out of memory.
    Chunk* take(size_t bytes);
    // Gives back a chain of chunks (linked by next).
    void give(Chunk* first);
    // Frees the chunks in the pool.
    void release();

    // The chunks' size. A row larger than that gets a chunk of its own,
    // freed when it is given back.
    static constexpr size_t kChunkBytes = size_t(2) << 20;

private:
    Chunk* pool = nullptr;
};

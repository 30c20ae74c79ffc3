// Chunks of held rows: taken from the pool or the system, given back to the
// pool.
#include "held_row_pool.h"

#include "host/row_buffer.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Room after each chunk's data, so that a test looking at the first bytes of
// a poisoned one-byte cell at a chunk's end stays inside the allocation.
constexpr size_t kSlack = 8;
constexpr size_t kRoom = HeldRowPool::kChunkBytes - sizeof(HeldRowPool::Chunk) - kSlack;

} // namespace

HeldRowPool::Chunk* HeldRowPool::take(size_t bytes)
{
    if (bytes <= kRoom && pool) {
        Chunk* c = pool;
        pool = c->next;
        c->next = nullptr;
        c->used = 0;
        return c;
    }
    void* memory = nullptr;
    if (bytes <= kRoom) {
        // Plain pages: asking for huge ones makes the kernel compact memory
        // on the spot where it is set to, which stalls the writer longer
        // than the page faults it saves.
        memory = std::malloc(kChunkBytes);
        if (!memory)
            return nullptr;
    } else {
        if (bytes > size_t(-1) - sizeof(Chunk) - kSlack)
            return nullptr;
        memory = std::malloc(sizeof(Chunk) + bytes + kSlack);
        if (!memory)
            return nullptr;
    }
    return new (memory) Chunk{nullptr, bytes <= kRoom ? kRoom : bytes, 0};
}

void HeldRowPool::give(Chunk* first)
{
    const bool poison = RowBuffer::poisonsOnReset();
    while (first) {
        Chunk* c = first;
        first = c->next;
        // Cells passed on from here are no longer valid: under the test hook
        // they show up as poison.
        if (poison)
            std::memset(c->data(), RowBuffer::kPoisonByte, c->used + kSlack);
        if (c->size == kRoom) {
            c->next = pool;
            pool = c;
        } else {
            std::free(c);
        }
    }
}

void HeldRowPool::release()
{
    while (pool) {
        Chunk* c = pool;
        pool = c->next;
        std::free(c);
    }
}

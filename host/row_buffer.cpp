#include "row_buffer.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {
constexpr size_t kDefaultBlock = 64 * 1024;
// Room after each block, so that a test looking at the first bytes of a
// poisoned one-byte cell at a block's end stays inside the allocation.
constexpr size_t kSlack = 4;
std::atomic<bool> poisonOnReset{false};
} // namespace

void RowBuffer::setPoisonOnReset(bool on)
{
    poisonOnReset = on;
}

bool RowBuffer::poisonsOnReset()
{
    return poisonOnReset;
}

RowBuffer::RowBuffer(size_t blockSize) : blockSize(blockSize ? blockSize : kDefaultBlock) {}

RowBuffer::~RowBuffer()
{
    deepReset(0);
}

char* RowBuffer::alloc(size_t n)
{
    while (current < blocks.size()) {
        Block& b = blocks[current];
        if (b.size - used >= n) {
            char* p = b.data + used;
            used += n;
            return p;
        }
        // A request larger than the blocks kept gets a block of its own below.
        if (current + 1 == blocks.size())
            break;
        ++current;
        used = 0;
    }
    size_t size = n > blockSize ? n : blockSize;
    char* data = static_cast<char*>(std::malloc(size + kSlack));
    if (!data)
        return nullptr;
    blocks.push_back(Block{data, size});
    current = blocks.size() - 1;
    used = n;
    return data;
}

void RowBuffer::poisonUsed()
{
    for (size_t i = 0; i < blocks.size() && i <= current; ++i)
        std::memset(blocks[i].data, kPoisonByte, (i == current ? used : blocks[i].size) + kSlack);
}

void RowBuffer::reset()
{
    if (poisonOnReset)
        poisonUsed();
    current = 0;
    used = 0;
}

void RowBuffer::deepReset(size_t keepBytes)
{
    if (poisonOnReset)
        poisonUsed();
    size_t kept = 0;
    size_t keep = 0;
    while (keep < blocks.size() && kept + blocks[keep].size <= keepBytes && keepBytes > 0)
        kept += blocks[keep++].size;
    for (size_t i = keep; i < blocks.size(); ++i)
        std::free(blocks[i].data);
    blocks.resize(keep);
    current = 0;
    used = 0;
}

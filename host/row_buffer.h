// Arena for cell bytes. Memory handed out stays valid until reset(), which
// frees all of it at once (blocks are kept for reuse); deepReset() returns the
// memory to the system.
#pragma once

#include <cstddef>
#include <vector>

class RowBuffer {
public:
    // blockSize: bytes of each block taken from the system (0: a default).
    explicit RowBuffer(size_t blockSize = 0);
    ~RowBuffer();
    RowBuffer(const RowBuffer&) = delete;
    RowBuffer& operator=(const RowBuffer&) = delete;

    // n bytes, unaligned; null only when memory cannot be had.
    char* alloc(size_t n);
    void reset();
    // keepBytes: memory to keep (0 releases every block).
    void deepReset(size_t keepBytes);

    // Test hook: when set, reset() and deepReset() overwrite what they free with
    // kPoisonByte so that cells kept past a reset show up as poison.
    static void setPoisonOnReset(bool on);
    // Whether the hook is set: other stores of cells poison what they free too.
    static bool poisonsOnReset();
    static constexpr unsigned char kPoisonByte = 0xDB;

private:
    struct Block {
        char* data;
        size_t size;
    };
    void poisonUsed();
    size_t blockSize;
    std::vector<Block> blocks;
    size_t current = 0; // index of the block being filled
    size_t used = 0;    // bytes used in that block
};

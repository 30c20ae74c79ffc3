// NOEKEON block cipher in direct-key mode: the 128-bit cipher key is the
// working key, there is no key schedule. A block is 16 bytes, read and
// written as four big-endian 32-bit words.
#pragma once

#include <cstdint>

constexpr int NoekeonBlockSize = 16;

// in and out may be the same block.
void noekeonEncrypt(const uint32_t key[4], const unsigned char* in, unsigned char* out);
void noekeonDecrypt(const uint32_t key[4], const unsigned char* in, unsigned char* out);

#include "noekeon.h"

namespace {

// Each constant is the previous one times x modulo x^8 + x^4 + x^3 + x + 1.
constexpr uint32_t RoundConstants[17] = {0x80, 0x1B, 0x36, 0x6C, 0xD8, 0xAB, 0x4D, 0x9A, 0x2F,
                                         0x5E, 0xBC, 0x63, 0xC6, 0x97, 0x35, 0x6A, 0xD4};
constexpr int Rounds = 16;

inline uint32_t rotl(uint32_t v, int n) { return (v << n) | (v >> (32 - n)); }
inline uint32_t rotr(uint32_t v, int n) { return (v >> n) | (v << (32 - n)); }

inline uint32_t load(const unsigned char* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

inline void store(uint32_t v, unsigned char* p)
{
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}

void theta(const uint32_t k[4], uint32_t a[4])
{
    uint32_t t = a[0] ^ a[2];
    t ^= rotl(t, 8) ^ rotr(t, 8);
    a[1] ^= t;
    a[3] ^= t;
    a[0] ^= k[0];
    a[1] ^= k[1];
    a[2] ^= k[2];
    a[3] ^= k[3];
    t = a[1] ^ a[3];
    t ^= rotl(t, 8) ^ rotr(t, 8);
    a[0] ^= t;
    a[2] ^= t;
}

void pi1(uint32_t a[4])
{
    a[1] = rotl(a[1], 1);
    a[2] = rotl(a[2], 5);
    a[3] = rotl(a[3], 2);
}

void pi2(uint32_t a[4])
{
    a[1] = rotr(a[1], 1);
    a[2] = rotr(a[2], 5);
    a[3] = rotr(a[3], 2);
}

void applyGamma(uint32_t a[4])
{
    a[1] ^= ~a[3] & ~a[2];
    a[0] ^= a[2] & a[1];
    uint32_t t = a[3];
    a[3] = a[0];
    a[0] = t;
    a[2] ^= a[0] ^ a[1] ^ a[3];
    a[1] ^= ~a[3] & ~a[2];
    a[0] ^= a[2] & a[1];
}

void applyRound(const uint32_t k[4], uint32_t a[4], uint32_t c1, uint32_t c2)
{
    a[0] ^= c1;
    theta(k, a);
    a[0] ^= c2;
    pi1(a);
    applyGamma(a);
    pi2(a);
}

void loadBlock(const unsigned char* in, uint32_t a[4])
{
    for (int i = 0; i < 4; ++i)
        a[i] = load(in + 4 * i);
}

void storeBlock(const uint32_t a[4], unsigned char* out)
{
    for (int i = 0; i < 4; ++i)
        store(a[i], out + 4 * i);
}

} // namespace

void noekeonEncrypt(const uint32_t key[4], const unsigned char* in, unsigned char* out)
{
    uint32_t a[4];
    loadBlock(in, a);
    for (int i = 0; i < Rounds; ++i)
        applyRound(key, a, RoundConstants[i], 0);
    a[0] ^= RoundConstants[Rounds];
    theta(key, a);
    storeBlock(a, out);
}

void noekeonDecrypt(const uint32_t key[4], const unsigned char* in, unsigned char* out)
{
    // The inverse rounds need the key passed through Theta's linear part,
    // i.e. Theta with the null key; done on a copy for every block.
    static const uint32_t nullKey[4] = {0, 0, 0, 0};
    uint32_t k[4] = {key[0], key[1], key[2], key[3]};
    theta(nullKey, k);

    uint32_t a[4];
    loadBlock(in, a);
    for (int i = Rounds; i > 0; --i)
        applyRound(k, a, 0, RoundConstants[i]);
    theta(k, a);
    a[0] ^= RoundConstants[0];
    storeBlock(a, out);
}

#include "common/noekeon.h"

#include <QByteArray>
#include <gtest/gtest.h>
#include <random>

namespace {

struct Vector {
    const char* key;
    const char* plain;
    const char* cipher;
};

// The designers' direct-key mode vectors.
const Vector vectors[] = {
    {"00000000000000000000000000000000", "00000000000000000000000000000000", "b1656851699e29fa24b70148503d2dfc"},
    {"ffffffffffffffffffffffffffffffff", "ffffffffffffffffffffffffffffffff", "2a78421b87c7d0924f26113f1d1349b2"},
    {"b1656851699e29fa24b70148503d2dfc", "2a78421b87c7d0924f26113f1d1349b2", "e2f687e07b75660ffc372233bc47532c"},
};

QByteArray bytes(const char* hex)
{
    return QByteArray::fromHex(hex);
}

// The key is given as words, so the hex text is read big-endian here too.
void keyWords(const char* hex, uint32_t key[4])
{
    const QByteArray k = bytes(hex);
    for (int i = 0; i < 4; ++i) {
        key[i] = 0;
        for (int j = 0; j < 4; ++j)
            key[i] = (key[i] << 8) | uint8_t(k[4 * i + j]);
    }
}

const unsigned char* in(const QByteArray& b)
{
    return reinterpret_cast<const unsigned char*>(b.constData());
}

QByteArray hexOf(const unsigned char* block)
{
    return QByteArray(reinterpret_cast<const char*>(block), NoekeonBlockSize).toHex();
}

} // namespace

TEST(Noekeon, PublishedVectorsEncrypt)
{
    for (const Vector& v : vectors) {
        uint32_t key[4];
        keyWords(v.key, key);
        unsigned char out[NoekeonBlockSize];
        noekeonEncrypt(key, in(bytes(v.plain)), out);
        EXPECT_EQ(hexOf(out), QByteArray(v.cipher)) << "key " << v.key;
    }
}

TEST(Noekeon, PublishedVectorsDecrypt)
{
    for (const Vector& v : vectors) {
        uint32_t key[4];
        keyWords(v.key, key);
        unsigned char out[NoekeonBlockSize];
        noekeonDecrypt(key, in(bytes(v.cipher)), out);
        EXPECT_EQ(hexOf(out), QByteArray(v.plain)) << "key " << v.key;
    }
}

TEST(Noekeon, WorksInPlaceAndLeavesTheKeyAlone)
{
    const Vector& v = vectors[2];
    uint32_t key[4];
    keyWords(v.key, key);
    const uint32_t saved[4] = {key[0], key[1], key[2], key[3]};
    QByteArray block = bytes(v.plain);
    auto* p = reinterpret_cast<unsigned char*>(block.data());
    noekeonEncrypt(key, p, p);
    EXPECT_EQ(block.toHex(), QByteArray(v.cipher));
    // Decrypting twice with the same key must give the same result: the
    // key transform is made on a copy.
    noekeonDecrypt(key, p, p);
    EXPECT_EQ(block.toHex(), QByteArray(v.plain));
    noekeonEncrypt(key, p, p);
    noekeonDecrypt(key, p, p);
    EXPECT_EQ(block.toHex(), QByteArray(v.plain));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(key[i], saved[i]);
}

TEST(Noekeon, DecryptInvertsEncryptForArbitraryKeys)
{
    std::mt19937 random(20240607);
    for (int round = 0; round < 200; ++round) {
        uint32_t key[4];
        unsigned char plain[NoekeonBlockSize], cipher[NoekeonBlockSize], back[NoekeonBlockSize];
        for (uint32_t& w : key)
            w = random();
        for (unsigned char& b : plain)
            b = static_cast<unsigned char>(random());
        noekeonEncrypt(key, plain, cipher);
        noekeonDecrypt(key, cipher, back);
        ASSERT_EQ(hexOf(back), hexOf(plain));
        ASSERT_NE(hexOf(cipher), hexOf(plain));
    }
}

// Fuzz target: the decoder of protected password records, fed raw records,
// records enciphering fuzzer-chosen bytes (so that the decompression sees
// them), and passwords that must survive encoding and decoding.
#include "common/noekeon.h"
#include "common/password_record.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

void writeLE(uint32_t v, unsigned char* p)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The key words come from the user's settings: keep them out.
    static QTemporaryDir settings;
    qputenv("XDG_CONFIG_HOME", settings.path().toLocal8Bit());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 1 << 16)
        return 0;
    const int mode = data[0] % 3;
    const unsigned char* body = data + 1;
    const int n = int(size - 1);

    if (mode == 0) {
        // The record in a block of its own size.
        std::unique_ptr<unsigned char[]> record(new unsigned char[size_t(n) + 1]);
        std::memcpy(record.get(), body, size_t(n));
        QString password = QStringLiteral("unchanged");
        const int code = decodePassword(record.get(), n, password);
        if (code != PasswordDecoded && password != QLatin1String("unchanged"))
            abort();
        return 0;
    }

    if (mode == 1) {
        if (n < 8)
            return 0;
        // k0 and k2 from the input, the rest is the plaintext.
        uint32_t key[4];
        key[0] = uint32_t(body[0]) | uint32_t(body[1]) << 8 | uint32_t(body[2]) << 16 | uint32_t(body[3]) << 24;
        key[2] = uint32_t(body[4]) | uint32_t(body[5]) << 8 | uint32_t(body[6]) << 16 | uint32_t(body[7]) << 24;
        passwordKeyWords(&key[1], &key[3]);
        const int plain = n - 8;
        const int padded = plain == 0 ? 16 : (plain + 15) / 16 * 16;
        std::unique_ptr<unsigned char[]> record(new unsigned char[size_t(12 + padded)]());
        writeLE(uint32_t(12 + padded), record.get());
        writeLE(key[0], record.get() + 4);
        writeLE(key[2], record.get() + 8);
        std::memcpy(record.get() + 12, body + 8, size_t(plain));
        for (int i = 0; i < padded; i += NoekeonBlockSize)
            noekeonEncrypt(key, record.get() + 12 + i, record.get() + 12 + i);
        QString password;
        const int code = decodePassword(record.get(), 12 + padded, password);
        if (code != PasswordDecoded && code != PasswordNotUncompressed)
            abort();
        return 0;
    }

    const QString password = QString::fromUtf8(reinterpret_cast<const char*>(body), n);
    const QByteArray record = encodePassword(password);
    QString back = QStringLiteral("unchanged");
    const int code = decodePassword(reinterpret_cast<const unsigned char*>(record.constData()), record.size(), back);
    if (code != PasswordDecoded)
        abort();
    const int nul = password.indexOf(QChar(0));
    if (back != (nul < 0 ? password : password.left(nul)))
        abort();
    return 0;
}

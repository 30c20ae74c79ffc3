#include "password_record.h"

#include "noekeon.h"

#include <QSettings>
#include <QTime>
#include <atomic>
#include <cstring>
#include <memory>
#include <new>
#include <zlib.h>

namespace {

uint32_t clockMilliseconds()
{
    return static_cast<uint32_t>(QTime::currentTime().msec());
}

// Milliseconds read at the end of the previous encoding, seeded at load time,
// so that two records of the same password normally differ in k2 as well.
std::atomic<uint32_t> previousMilliseconds{clockMilliseconds()};

uint32_t readLE(const unsigned char* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

void writeLE(uint32_t v, char* p)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<char>(v >> (8 * i));
}

bool parseHexWord(const QString& text, uint32_t* word)
{
    if (text.size() != 8)
        return false;
    uint32_t v = 0;
    for (QChar c : text) {
        const ushort u = c.unicode();
        int digit;
        if (u >= '0' && u <= '9')
            digit = u - '0';
        else if (u >= 'a' && u <= 'f')
            digit = u - 'a' + 10;
        else if (u >= 'A' && u <= 'F')
            digit = u - 'A' + 10;
        else
            return false;
        v = (v << 4) | uint32_t(digit);
    }
    *word = v;
    return true;
}

// The inverse of qCompress: a 4-byte size word, then a zlib stream; bytes
// after the end of the stream are ignored. The size word is not trusted and
// the output never grows past PasswordMaxBytes: a record deciphered with the
// wrong key, or made to inflate, would otherwise ask for gigabytes.
// qUncompress is not used, as it would also print a warning where a failed
// decode stays silent.
int uncompressQtForm(const unsigned char* data, int size, QByteArray* out)
{
    if (size <= 4)
        return PasswordNotUncompressed;
    z_stream z;
    std::memset(&z, 0, sizeof z);
    if (inflateInit(&z) != Z_OK)
        return PasswordNoMemory;
    z.next_in = const_cast<Bytef*>(data + 4);
    z.avail_in = static_cast<uInt>(size - 4);

    // One byte more than a password may have, to see one that is longer.
    QByteArray text(PasswordMaxBytes + 1, Qt::Uninitialized);
    z.next_out = reinterpret_cast<Bytef*>(text.data());
    z.avail_out = static_cast<uInt>(text.size());
    const int status = inflate(&z, Z_FINISH);
    const int used = text.size() - static_cast<int>(z.avail_out);
    inflateEnd(&z);
    if (used > PasswordMaxBytes)
        return PasswordTooLong;
    if (status != Z_STREAM_END)
        return PasswordNotUncompressed;
    text.truncate(used);
    *out = text;
    return PasswordDecoded;
}

} // namespace

void passwordKeyWords(uint32_t* k1, uint32_t* k3)
{
    *k1 = BuiltInPasswordKeyWord1;
    *k3 = BuiltInPasswordKeyWord3;
    const QString value = QSettings("Dravik", "DravikOracle").value("passwordKeyWords").toString();
    const int colon = value.indexOf(QLatin1Char(':'));
    uint32_t w1, w3;
    if (colon == 8 && parseHexWord(value.left(8), &w1) && parseHexWord(value.mid(9), &w3)) {
        *k1 = w1;
        *k3 = w3;
    }
}

QByteArray encodePassword(const QString& password)
{
    if (password.isEmpty())
        return QByteArray();
    uint32_t key[4];
    key[0] = clockMilliseconds();
    passwordKeyWords(&key[1], &key[3]);
    key[2] = previousMilliseconds.load(std::memory_order_relaxed);

    QByteArray data = qCompress(password.toUtf8(), 9);
    if (data.size() % NoekeonBlockSize != 0)
        data.append(NoekeonBlockSize - data.size() % NoekeonBlockSize, '\0');

    const int n = data.size();
    QByteArray record(PasswordRecordHeaderSize + n, '\0');
    writeLE(static_cast<uint32_t>(record.size()), record.data());
    writeLE(key[0], record.data() + 4);
    writeLE(key[2], record.data() + 8);

    previousMilliseconds.store(clockMilliseconds(), std::memory_order_relaxed);

    const auto* in = reinterpret_cast<const unsigned char*>(data.constData());
    auto* out = reinterpret_cast<unsigned char*>(record.data()) + PasswordRecordHeaderSize;
    for (int i = 0; i < n; i += NoekeonBlockSize)
        noekeonEncrypt(key, in + i, out + i);
    return record;
}

int decodePassword(const unsigned char* bytes, int count, QString& password)
{
    if (!bytes || count < 4) {
        password.clear();
        return PasswordDecoded;
    }
    const uint32_t length = readLE(bytes);
    if (length < uint32_t(PasswordRecordMinSize) || length > uint32_t(count))
        return PasswordBadLength;
    if (length > uint32_t(PasswordRecordMaxSize))
        return PasswordTooLong;

    uint32_t key[4];
    key[0] = readLE(bytes + 4);
    key[2] = readLE(bytes + 8);
    passwordKeyWords(&key[1], &key[3]);

    // A trailing part block (never written) stays zero: only whole blocks
    // are deciphered.
    const int n = static_cast<int>(length) - PasswordRecordHeaderSize;
    std::unique_ptr<unsigned char[]> plain(new (std::nothrow) unsigned char[n]());
    if (!plain)
        return PasswordNoMemory;
    const unsigned char* cipher = bytes + PasswordRecordHeaderSize;
    for (int i = 0; i + NoekeonBlockSize <= n; i += NoekeonBlockSize)
        noekeonDecrypt(key, cipher + i, plain.get() + i);

    QByteArray text;
    const int unpacked = uncompressQtForm(plain.get(), n, &text);
    plain.reset();
    if (unpacked != PasswordDecoded)
        return unpacked;
    if (text.isEmpty())
        return PasswordNotUncompressed;
    password = QString::fromUtf8(text.constData(), static_cast<int>(qstrnlen(text.constData(), uint(text.size()))));
    return PasswordDecoded;
}

/*
 * Checks that a password survives encoding into a binary record and decoding back, and that
 * damaged or oversized records are refused. A record is a little-endian header of 12 bytes (total
 * length, key words 0 and 2) followed by the qCompress output, zero-padded and enciphered in
 * 16-byte blocks. Key words 1 and 3 are not in the record: they come from a stored setting or,
 * without a usable one, from built-in constants. The helpers build and take apart records with the
 * built-in words, so the fixture removes the setting around each test.
 */
#include "common/noekeon.h"
#include "common/password_record.h"

#include <QSettings>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <zlib.h>

namespace {

// A null QVariant removes the entry, while an empty string is stored as a value, so a test can
// tell a missing setting from an empty one.
void setKeyWords(const QVariant& value)
{
    QSettings settings("Dravik", "DravikOracle");
    if (value.isNull())
        settings.remove("passwordKeyWords");
    else
        settings.setValue("passwordKeyWords", value);
}

class PasswordRecord : public ::testing::Test {
protected:
    void SetUp() override { setKeyWords(QVariant()); }
    void TearDown() override { setKeyWords(QVariant()); }
};

const unsigned char* bytesOf(const QByteArray& b)
{
    return reinterpret_cast<const unsigned char*>(b.constData());
}

// The bytes are read as unsigned, since a plain char of 0x80 or more could sign-extend and spoil
// the upper bits. The bytes 1C 00 00 00 give 28.
uint32_t readLE(const QByteArray& b, int offset)
{
    const unsigned char* p = bytesOf(b) + offset;
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

void writeLE(QByteArray& b, int offset, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[offset + i] = char(v >> (8 * i));
}

QString decoded(const QByteArray& record, int* code = nullptr)
{
    // Starting from "keep" tells a decode that leaves the password alone from one that empties it.
    QString password = "keep";
    const int c = decodePassword(bytesOf(record), record.size(), password);
    if (code)
        *code = c;
    return password;
}

// A record made by hand from the documented layout, so that decoding is
// checked apart from encodePassword.
QByteArray recordOfQtForm(QByteArray data, uint32_t k0, uint32_t k2)
{
    while (data.size() % 16)
        data.append('\0');
    QByteArray record(12, '\0');
    // The length covers the header and the padding: 18 bytes of data are padded to 32 and give 44.
    writeLE(record, 0, uint32_t(12 + data.size()));
    writeLE(record, 4, k0);
    writeLE(record, 8, k2);
    // Words 1 and 3 are the built-in ones, so the record decodes while no other key words are set.
    const uint32_t key[4] = {k0, BuiltInPasswordKeyWord1, k2, BuiltInPasswordKeyWord3};
    QByteArray cipher(data.size(), '\0');
    for (int i = 0; i < data.size(); i += 16)
        noekeonEncrypt(key, bytesOf(data) + i, reinterpret_cast<unsigned char*>(cipher.data()) + i);
    return record + cipher;
}

QByteArray handMadeRecord(const QString& password, uint32_t k0, uint32_t k2)
{
    return recordOfQtForm(qCompress(password.toUtf8(), 9), k0, k2);
}

// The Qt form (size word, zlib stream) of count bytes 'a', compressed as it
// streams, so that no test holds the inflated text; the size word as given.
QByteArray compressedRun(uint64_t count, uint32_t sizeWord)
{
    QByteArray out(4, '\0');
    // This word is big-endian, as qCompress writes it, unlike the record's own header.
    for (int i = 0; i < 4; ++i)
        out[i] = char(sizeWord >> (24 - 8 * i));
    z_stream z;
    // deflateInit reads the allocator fields; zeroed, they select zlib's default allocator.
    std::memset(&z, 0, sizeof z);
    EXPECT_EQ(deflateInit(&z, 9), Z_OK);
    static const QByteArray chunk(1 << 20, 'a');
    char buffer[1 << 16];
    uint64_t left = count;
    int flush = Z_NO_FLUSH;
    do {
        // Each round takes at most 1 MiB: 200000000 bytes need 191 rounds, the last of 770560. The
        // round that brings left to 0 also finishes the stream.
        const uInt take = uInt(std::min<uint64_t>(left, uint64_t(chunk.size())));
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(chunk.constData()));
        z.avail_in = take;
        left -= take;
        flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        // A completely filled buffer means that more output may be pending, so deflate is called
        // again until it leaves room.
        do {
            z.next_out = reinterpret_cast<Bytef*>(buffer);
            z.avail_out = sizeof buffer;
            deflate(&z, flush);
            out.append(buffer, int(sizeof buffer - z.avail_out));
        } while (z.avail_out == 0);
    } while (flush != Z_FINISH);
    deflateEnd(&z);
    return out;
}

// Text that does not compress: printable ASCII from a fixed sequence.
QString incompressible(int bytes)
{
    QString s(bytes, Qt::Uninitialized);
    uint32_t x = 12345;
    for (int i = 0; i < bytes; ++i) {
        x = x * 1103515245u + 12345u;
        // The characters 0x21 to 0x7E take one byte each in UTF-8, so the character count is also
        // the byte count that the bound is tested with.
        s[i] = QChar(0x21 + int((x >> 16) % 94));
    }
    return s;
}

QString longPassword()
{
    QString s;
    for (int i = 0; i < 5000; ++i)
        s += QChar(0x20 + (i * 7919) % 0x5F) + QString::number(i % 13);
    return s;
}

const QString roundTripCases[] = {
    "a",
    "secret",
    "pa ss'wo\"rd<&>",
    QString::fromUtf8("p\xC3\xA4sswort \xE2\x82\xAC \xE6\x97\xA5\xE6\x9C\xAC"),
    QString::fromUtf8("\xF0\x9F\x98\x80 clef \xF0\x9D\x84\x9E"), // outside the BMP
    QString(40, QChar('x')),
    longPassword(),
};

} // namespace

// Takes each record apart with noekeonDecrypt and compares it with fresh qCompress output, so a
// mistake made alike in encodePassword and decodePassword still shows.
TEST_F(PasswordRecord, RoundTripsAndFollowsTheLayout)
{
    QStringList cases(std::begin(roundTripCases), std::end(roundTripCases));
    // Short passwords of every length cover compressed sizes on and off a
    // block boundary.
    for (int n = 1; n <= 64; ++n)
        cases << QString(n, QChar('0' + n % 10)) + QString::number(n * 37);

    for (const QString& password : cases) {
        const QByteArray record = encodePassword(password);
        ASSERT_GE(record.size(), PasswordRecordMinSize);
        EXPECT_EQ(readLE(record, 0), uint32_t(record.size()));
        EXPECT_EQ((record.size() - 12) % 16, 0);
        const uint32_t k0 = readLE(record, 4), k2 = readLE(record, 8);
        EXPECT_LT(k0, 1000u);
        EXPECT_LT(k2, 1000u);

        // The ciphertext is the compressed UTF-8, zero-padded, block by block.
        const uint32_t key[4] = {k0, BuiltInPasswordKeyWord1, k2, BuiltInPasswordKeyWord3};
        QByteArray plain(record.size() - 12, '\0');
        for (int i = 0; i < plain.size(); i += 16)
            noekeonDecrypt(key, bytesOf(record) + 12 + i, reinterpret_cast<unsigned char*>(plain.data()) + i);
        QByteArray expected = qCompress(password.toUtf8(), 9);
        // The outer % 16 keeps whole blocks from gaining another one: 18 bytes get 14 zeros, 32
        // get none.
        expected.append((16 - expected.size() % 16) % 16, '\0');
        EXPECT_EQ(plain, expected) << password.left(20).toStdString();

        int code = -1;
        EXPECT_EQ(decoded(record, &code), password) << password.left(20).toStdString();
        EXPECT_EQ(code, PasswordDecoded);
    }
}

TEST_F(PasswordRecord, DecodesAHandMadeRecord)
{
    // The literal is split before "e" because a hex escape takes all hex digits that follow, and
    // 9Fe would be read as one number.
    const QString password = QString::fromUtf8("Gr\xC3\xBC\xC3\x9F" "e \xF0\x9F\x98\x80");
    int code = -1;
    EXPECT_EQ(decoded(handMadeRecord(password, 123, 999), &code), password);
    EXPECT_EQ(code, PasswordDecoded);
}

// Fewer than four bytes cannot hold the length field and count as an empty password: the code
// reports success and the variable is cleared, unlike with longer malformed records.
TEST_F(PasswordRecord, EmptyPasswordAndTooFewBytes)
{
    EXPECT_TRUE(encodePassword(QString()).isEmpty());
    EXPECT_TRUE(encodePassword(QString("")).isEmpty());

    QString password = "keep";
    EXPECT_EQ(decodePassword(nullptr, 0, password), PasswordDecoded);
    EXPECT_TRUE(password.isEmpty());

    const unsigned char some[3] = {0x1C, 0, 0};
    for (int count = 0; count <= 3; ++count) {
        password = "keep";
        EXPECT_EQ(decodePassword(some, count, password), PasswordDecoded) << count;
        EXPECT_TRUE(password.isEmpty()) << count;
    }
}

TEST_F(PasswordRecord, DecodedPasswordEndsAtTheFirstNul)
{
    const QString withNul = QString::fromUtf16(u"ab\0cd", 5);
    ASSERT_EQ(withNul.size(), 5);
    EXPECT_EQ(decoded(encodePassword(withNul)), QString("ab"));
    EXPECT_EQ(decoded(encodePassword(QString::fromUtf16(u"\0x", 2))), QString(""));
}

TEST_F(PasswordRecord, TwoEncodingsDifferAndBothDecode)
{
    const QByteArray first = encodePassword("same password");
    QThread::msleep(3); // the keys come from the clock's milliseconds
    const QByteArray second = encodePassword("same password");
    EXPECT_NE(first, second);
    EXPECT_EQ(decoded(first), QString("same password"));
    EXPECT_EQ(decoded(second), QString("same password"));
}

TEST_F(PasswordRecord, MalformedRecordsLeaveThePasswordAlone)
{
    const QByteArray good = encodePassword("secret");
    ASSERT_GE(good.size(), 28);

    // The smallest record is the header and one block, 12 + 16 = 28 bytes. This one states its 27
    // bytes correctly but is too short.
    QByteArray short27 = good.left(27);
    writeLE(short27, 0, 27);
    QByteArray claims28 = good.left(27);
    writeLE(claims28, 0, 28);
    QByteArray zeroLength = good;
    writeLE(zeroLength, 0, 0);
    // Read as a signed 32-bit number this length is -1, which a signed comparison with the byte
    // count would let through.
    QByteArray hugeLength = good;
    writeLE(hugeLength, 0, 0xFFFFFFFFu);
    QByteArray pastData = encodePassword(QString(100, QChar('p')) + "q");
    pastData.chop(1);

    QByteArray garbage = good;
    // Starting at 12 keeps the length and the key words valid, so the failure has to come from
    // unpacking.
    for (int i = 12; i < garbage.size(); ++i)
        garbage[i] = char(i * 29 + 5);
    QByteArray zeros = good;
    zeros.replace(12, zeros.size() - 12, QByteArray(zeros.size() - 12, '\0'));
    // The flipped bit spoils a deciphered block in the middle while the length field stays right,
    // so it is the unpacking that must notice.
    QByteArray tampered = encodePassword(longPassword());
    tampered[tampered.size() / 2] = char(tampered[tampered.size() / 2] ^ 0x40);

    const struct {
        const char* name;
        QByteArray record;
        int code;
    } cases[] = {
        {"27 bytes", short27, PasswordBadLength},
        {"length 28, 27 bytes", claims28, PasswordBadLength},
        {"length 0", zeroLength, PasswordBadLength},
        {"length 0xFFFFFFFF", hugeLength, PasswordBadLength},
        {"length past the data", pastData, PasswordBadLength},
        {"garbage ciphertext", garbage, PasswordNotUncompressed},
        {"zero ciphertext", zeros, PasswordNotUncompressed},
        {"one flipped bit", tampered, PasswordNotUncompressed},
    };
    for (const auto& c : cases) {
        int code = -1;
        EXPECT_EQ(decoded(c.record, &code), QString("keep")) << c.name;
        EXPECT_EQ(code, c.code) << c.name;
    }
}

TEST_F(PasswordRecord, BytesBeyondTheLengthFieldAreIgnored)
{
    const QByteArray record = encodePassword("secret");
    EXPECT_EQ(decoded(record + QByteArray("trailing junk")), QString("secret"));

    // A length that is not 12 plus whole blocks: only whole blocks are
    // deciphered, the rest follows the compressed stream and is ignored.
    QByteArray odd = record + QByteArray(5, '\x7f');
    // For a 44-byte record the length becomes 49: of the 37 bytes after the header two blocks are
    // deciphered and 5 are left over.
    writeLE(odd, 0, uint32_t(odd.size()));
    int code = -1;
    EXPECT_EQ(decoded(odd, &code), QString("secret"));
    EXPECT_EQ(code, PasswordDecoded);
}

// The accepted form is eight hex digits, a colon and eight hex digits. A fault in one half drops
// both words, and a leading sign or blank, which ordinary number parsing accepts, is refused too.
TEST_F(PasswordRecord, KeyWordsComeFromTheSetting)
{
    const struct {
        const char* value;
        uint32_t k1, k3;
    } cases[] = {
        {"01234567:89ABCDEF", 0x01234567, 0x89ABCDEF},
        {"deadbeef:00000001", 0xDEADBEEF, 0x00000001},
        {"", BuiltInPasswordKeyWord1, BuiltInPasswordKeyWord3},
        {"0123456:89ABCDEF", BuiltInPasswordKeyWord1, BuiltInPasswordKeyWord3},
        {"01234567:89ABCDEF0", BuiltInPasswordKeyWord1, BuiltInPasswordKeyWord3},
        {"01234567;89ABCDEF", BuiltInPasswordKeyWord1, BuiltInPasswordKeyWord3},
        {"0123456g:89ABCDEF", BuiltInPasswordKeyWord1, BuiltInPasswordKeyWord3},
        {"+1234567:89ABCDEF", BuiltInPasswordKeyWord1, BuiltInPasswordKeyWord3},
        {" 1234567:89ABCDEF", BuiltInPasswordKeyWord1, BuiltInPasswordKeyWord3},
    };
    for (const auto& c : cases) {
        setKeyWords(QString(c.value));
        uint32_t k1 = 0, k3 = 0;
        passwordKeyWords(&k1, &k3);
        EXPECT_EQ(k1, c.k1) << c.value;
        EXPECT_EQ(k3, c.k3) << c.value;
    }
    setKeyWords(QVariant());
    uint32_t k1 = 0, k3 = 0;
    passwordKeyWords(&k1, &k3);
    EXPECT_EQ(k1, BuiltInPasswordKeyWord1);
    EXPECT_EQ(k3, BuiltInPasswordKeyWord3);
}

TEST_F(PasswordRecord, RecordNeedsTheKeyWordsItWasWrittenWith)
{
    const QByteArray withDefault = encodePassword("default words");
    setKeyWords(QString("01234567:89ABCDEF"));
    const QByteArray withOther = encodePassword("other words");
    EXPECT_EQ(decoded(withOther), QString("other words"));

    // Wrong key words decipher to noise, so the mismatch shows as failed unpacking and not as an
    // error code of its own.
    int code = -1;
    EXPECT_EQ(decoded(withDefault, &code), QString("keep"));
    EXPECT_EQ(code, PasswordNotUncompressed);

    setKeyWords(QVariant());
    EXPECT_EQ(decoded(withOther, &code), QString("keep"));
    EXPECT_EQ(code, PasswordNotUncompressed);
    EXPECT_EQ(decoded(withDefault), QString("default words"));

    setKeyWords(QString("01234567:89abcdef"));
    EXPECT_EQ(decoded(withOther), QString("other words"));
}

// A password holds at most PasswordMaxBytes: a record of a longer one, or one
// made to inflate far beyond its size, is refused without being unpacked
// (a 648 KB record inflated to 500M characters once took 2 GB per action).
TEST_F(PasswordRecord, LongerThanTheBoundIsRefusedUnread)
{
    // Text that hardly shrinks gives a record near the largest a permitted password can have,
    // which the limit on record size must still let through.
    const QString atBound = incompressible(PasswordMaxBytes);
    // The refused cases need different checks. A truthful size word of 200000000 is enough to
    // refuse a record, but a size word of 10 before 1 MiB of text is caught only by bounding the
    // output. Compression level 0 merely stores the bytes, so the last record is itself longer
    // than PasswordRecordMaxSize.
    const struct {
        const char* name;
        QByteArray record;
        int code;
        QString password;
    } cases[] = {
        {"the bound, text that does not compress", encodePassword(atBound), PasswordDecoded, atBound},
        {"one byte past the bound", encodePassword(incompressible(PasswordMaxBytes + 1)), PasswordTooLong, "keep"},
        {"a small record of 200M characters", recordOfQtForm(compressedRun(200000000, 200000000), 1, 2),
         PasswordTooLong, "keep"},
        {"size word 10 for 1 MiB", recordOfQtForm(compressedRun(1 << 20, 10), 1, 2), PasswordTooLong, "keep"},
        {"a record too long for any password", recordOfQtForm(qCompress(QByteArray(PasswordRecordMaxSize, 'x'), 0), 1, 2),
         PasswordTooLong, "keep"},
    };
    for (const auto& c : cases) {
        int code = -1;
        EXPECT_EQ(decoded(c.record, &code), c.password) << c.name;
        EXPECT_EQ(code, c.code) << c.name;
    }
}

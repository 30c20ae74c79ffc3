// The rows of a binary COPY as the server sends them, and data that is not of
// that form: read into values where they lie, never past a message's end.
#include "postgres/reader/copy_rows.h"

#include <QByteArray>
#include <QtEndian>
#include <cstring>
#include <memory>
#include <vector>
#include <gtest/gtest.h>

namespace {

QByteArray be16(int v)
{
    char b[2];
    qToBigEndian<qint16>(qint16(v), b);
    return QByteArray(b, 2);
}

QByteArray be32(int v)
{
    char b[4];
    qToBigEndian<qint32>(qint32(v), b);
    return QByteArray(b, 4);
}

QByteArray header(int flags = 0, const QByteArray& extension = QByteArray())
{
    return QByteArray("PGCOPY\n\xff\r\n\0", 11) + be32(flags) + be32(extension.size()) + extension;
}

// A row of values; a null QByteArray is NULL.
QByteArray row(const std::vector<QByteArray>& values)
{
    QByteArray b = be16(int(values.size()));
    for (const QByteArray& v : values)
        b += v.isNull() ? be32(-1) : be32(v.size()) + v;
    return b;
}

const QByteArray kTrailer = be16(-1);

struct Read {
    std::vector<std::vector<QByteArray>> rows;
    bool failed = false;
    QString fault;
};

// Reads the messages, each in a block of exactly its size.
Read readAll(int columns, const std::vector<QByteArray>& messages)
{
    Read r;
    CopyRows rows;
    rows.start(columns);
    std::vector<const char*> values(static_cast<size_t>(columns));
    std::vector<int> lengths(static_cast<size_t>(columns));
    for (const QByteArray& m : messages) {
        std::unique_ptr<char[]> block(new char[size_t(m.size()) + 1]);
        std::memcpy(block.get(), m.constData(), size_t(m.size()));
        if (!rows.take(block.get(), m.size())) {
            r.failed = true;
            r.fault = rows.fault();
            return r;
        }
        for (;;) {
            const CopyRows::Next got = rows.rowOfMessage(values.data(), lengths.data());
            if (got == CopyRows::Next::End)
                break;
            if (got == CopyRows::Next::Failed) {
                r.failed = true;
                r.fault = rows.fault();
                return r;
            }
            std::vector<QByteArray> one;
            for (int c = 0; c < columns; ++c)
                one.push_back(values[size_t(c)] ? QByteArray(values[size_t(c)], lengths[size_t(c)]) : QByteArray());
            r.rows.push_back(one);
        }
    }
    return r;
}

} // namespace

TEST(CopyRows, RowsAsTheServerSendsThem)
{
    const QByteArray seven = be32(7);
    // The header comes with the first row; every row and the trailer in a
    // message of its own.
    const Read r = readAll(2, {header() + row({seven, "abc"}), row({QByteArray(), QByteArray("")}), kTrailer});
    ASSERT_FALSE(r.failed) << r.fault.toStdString();
    ASSERT_EQ(r.rows.size(), 2u);
    EXPECT_EQ(r.rows[0][0], seven);
    EXPECT_EQ(r.rows[0][1], QByteArray("abc"));
    EXPECT_TRUE(r.rows[1][0].isNull());
    EXPECT_FALSE(r.rows[1][1].isNull());
    EXPECT_TRUE(r.rows[1][1].isEmpty());
    // A header extension is skipped; an empty result is the header and the
    // trailer.
    EXPECT_EQ(readAll(1, {header(0, "ext"), row({"x"}), kTrailer}).rows.size(), 1u);
    const Read empty = readAll(3, {header() + kTrailer});
    EXPECT_FALSE(empty.failed);
    EXPECT_TRUE(empty.rows.empty());
}

TEST(CopyRows, DataNotOfTheFormIsAFault)
{
    const QByteArray good = header() + row({"ab"});
    const struct {
        const char* guards;
        std::vector<QByteArray> messages;
        const char* fault;
    } cases[] = {
        {"no header", {row({"ab"})}, "the COPY data does not start with the binary COPY header"},
        {"a header cut short", {header().left(14)}, "the COPY data does not start with the binary COPY header"},
        {"an extension longer than the message", {header(0, "ext").left(17)},
         "the COPY data does not start with the binary COPY header"},
        {"rows with OIDs", {header(1 << 16) + row({"ab"})}, "the binary COPY header has flags 10000 this reader does not know"},
        {"a row of another width", {header() + row({"a", "b"})}, "a COPY row has 2 values where the result has 1 columns"},
        {"a value longer than the message", {good.left(good.size() - 1)}, "a COPY row is cut short"},
        {"a length cut short", {header() + be16(1) + QByteArray("\0\0", 2)}, "a COPY row is cut short"},
        {"a count cut short", {header() + QByteArray("\0", 1)}, "a COPY row is cut short"},
        {"a value of length 2^31 - 1", {header() + be16(1) + be32(0x7fffffff) + "ab"}, "a COPY row is cut short"},
        {"data after the trailer", {good, kTrailer, row({"ab"})}, "COPY data after its end"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.guards);
        const Read r = readAll(1, c.messages);
        EXPECT_TRUE(r.failed);
        EXPECT_EQ(r.fault, QString(c.fault));
    }
}

// Decoders on raw wire bytes: the edge cases a server does not easily send.
#include "postgres/reader/column_plan.h"
#include "postgres/reader/value_decoders.h"

#include "common/cells.h"
#include "host/row_buffer.h"
#include "support/action_harness.h"

#include <QByteArray>
#include <cmath>
#include <cstring>
#include <memory>
#include <gtest/gtest.h>

using namespace harness;

namespace {

Value decode(ValueDecoder d, const QByteArray& bytes, int meta = -1)
{
    RowBuffer buffer(256);
    char* cell = nullptr;
    // The value is followed by a NUL, as libpq gives it.
    QByteArray value = bytes;
    d(buffer, &cell, value.constData(), bytes.size());
    bool poisoned;
    return decodeCell(cell, meta, &poisoned);
}

QByteArray be(int64_t v, int bytes)
{
    QByteArray b;
    for (int i = bytes - 1; i >= 0; --i)
        b.append(char((uint64_t(v) >> (8 * i)) & 0xFF));
    return b;
}

QByteArray numeric(int weight, uint16_t sign, int scale, std::initializer_list<int> digits)
{
    QByteArray b = be(int(digits.size()), 2) + be(weight, 2) + be(sign, 2) + be(scale, 2);
    for (int d : digits)
        b += be(d, 2);
    return b;
}

} // namespace

TEST(ValueDecoders, Numeric)
{
    const struct {
        QByteArray bytes;
        QByteArray text;
    } cases[] = {
        {numeric(-1, 0, 7, {1, 2340}), "0.0001234"},
        {numeric(1, 0x4000, 3, {1, 2345, 6780}), "-12345.678"},
        {numeric(0, 0, 2, {1, 5000}), "1.50"},
        {numeric(0, 0, 0, {}), "0"},
        {numeric(0, 0, 2, {}), "0.00"},
        {numeric(25, 0, 0, {1}), "1" + QByteArray(100, '0')},
        {numeric(-2, 0, 8, {1}), "0.00000001"},
        {numeric(0, 0xC000, 0, {}), "NaN"},
        {numeric(0, 0xD000, 0, {}), "Infinity"},
        {numeric(0, 0xF000, 0, {}), "-Infinity"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.constData());
        EXPECT_EQ(decode(pgdecode::numericText, c.bytes), text(QString::fromLatin1(c.text)));
    }
    EXPECT_EQ(decode(pgdecode::numericNumber, numeric(1, 0x4000, 3, {1, 2345, 6780}), 70), number(-12345.678));
    EXPECT_EQ(decode(pgdecode::numericNumber, numeric(0, 0xF000, 0, {}), 70), number(-INFINITY));
}

TEST(ValueDecoders, DatesAndTimes)
{
    EXPECT_EQ(decode(pgdecode::date, be(-1, 4)), text("1999-12-31"));
    EXPECT_EQ(decode(pgdecode::date, be(20000, 4)), text("2054-10-04"));
    EXPECT_EQ(decode(pgdecode::date, be(0, 4)), text("2000-01-01"));
    EXPECT_EQ(decode(pgdecode::date, be(INT32_MAX, 4)), text("infinity"));
    EXPECT_EQ(decode(pgdecode::date, be(INT32_MIN, 4)), text("-infinity"));
    // Fractions of a second as the server writes them: never rounded, no
    // trailing zeros.
    const struct {
        const char* name;
        ValueDecoder decoder;
        QByteArray bytes;
        const char* text;
    } cases[] = {
        {"last microsecond of a day", pgdecode::time, be(86399999999LL, 8), "23:59:59.999999"},
        {"end of day", pgdecode::time, be(86400000000LL, 8), "24:00:00"},
        {"half a second", pgdecode::time, be(45000500000LL, 8), "12:30:00.5"},
        {"timetz zone 0", pgdecode::timeTz, be(45000000000LL, 8) + be(0, 4), "12:30:00-0000"},
        {"timetz east of UTC", pgdecode::timeTz, be(45000000000LL, 8) + be(-7200, 4), "12:30:00+0200"},
        {"timetz not rounded to 24:00", pgdecode::timeTz, be(86399990000LL, 8) + be(0, 4), "23:59:59.99-0000"},
        {"timetz zone with seconds", pgdecode::timeTz, be(0, 8) + be(75, 4), "00:00:00-000115"},
        {"timestamp epoch", pgdecode::timestampUtc, be(0, 8), "2000-01-01 00:00:00"},
        {"timestamp before 2000", pgdecode::timestampUtc, be(-500000, 8), "1999-12-31 23:59:59.5"},
        {"timestamp one microsecond before 2000", pgdecode::timestampUtc, be(-1, 8), "1999-12-31 23:59:59.999999"},
        {"timestamp after 2000", pgdecode::timestampUtc, be(1500000, 8), "2000-01-01 00:00:01.5"},
        {"timestamp with 6 digits", pgdecode::timestampUtc, be(1000001, 8), "2000-01-01 00:00:01.000001"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decode(c.decoder, c.bytes), text(c.text));
    }
    // Counts no server sends still give a text, without overflow.
    for (ValueDecoder d : {pgdecode::time, pgdecode::timestampUtc, pgdecode::timestampLocal}) {
        for (int64_t v : {INT64_MIN + 1, INT64_MAX - 1, int64_t(-1)})
            EXPECT_EQ(decode(d, be(v, 8)).kind, Value::Text) << v;
    }
    for (int64_t v : {INT64_MIN, INT64_MIN + 1, INT64_MAX})
        EXPECT_EQ(decode(pgdecode::timeTz, be(v, 8) + be(-1, 4)).kind, Value::Text) << v;
}

TEST(ValueDecoders, TextBytesAndAddresses)
{
    EXPECT_EQ(decode(pgdecode::hex, QByteArray("\x00\xff", 2)), text("00FF"));
    EXPECT_EQ(decode(pgdecode::hex, QByteArray()), text(""));
    EXPECT_EQ(decode(pgdecode::mac6, QByteArray("\x08\x00\x2b\x01\x02\xfe", 6)), text("08:00:2B:01:02:FE"));
    EXPECT_EQ(decode(pgdecode::inet, QByteArray("\x02\x18\x00\x04\xc0\xa8\x00\x01", 8)), text("192.168.0.1"));
    EXPECT_EQ(decode(pgdecode::inet, QByteArray("\x07\x18\x00\x04\xc0\xa8\x00\x01", 8)), null());
    // UTF-8: a cut-off sequence never reads past the value.
    EXPECT_EQ(decode(pgdecode::keptText, QByteArray("a\xc3", 2)), text(QString("a") + QChar(0xC3)));
    EXPECT_EQ(decode(pgdecode::keptText, QByteArray("\xe2\x82", 2)), text(QString(QChar(0xE2)) + QChar(0x82)));
    EXPECT_EQ(decode(pgdecode::keptText, QByteArray("\xf0\x9f\x98\x80", 4)), text(QString::fromUtf8("😀")));
    EXPECT_EQ(decode(pgdecode::utf8Text, QByteArray("ab\0\0", 4)), text("ab"));
    EXPECT_EQ(decode(pgdecode::utf8Text, QByteArray("\0", 1)), text(QString(QChar(0))));
    EXPECT_EQ(decode(pgdecode::trimmedText, QByteArray(" \t a \0", 6)), text("a"));
    EXPECT_EQ(decode(pgdecode::trimmedText, QByteArray("   ")), text(""));
    EXPECT_EQ(decode(pgdecode::name, QByteArray("Stra\xc3\x9f" "e\0\0", 8)), text(QString::fromUtf8("Straße")));
    EXPECT_EQ(decode(pgdecode::boolText, QByteArray("t"), 75), integer(1));
    EXPECT_EQ(decode(pgdecode::boolText, QByteArray("N"), 75), integer(0));
    EXPECT_EQ(decode(pgdecode::boolText, QByteArray(), 75), integer(1));
    EXPECT_EQ(decode(pgdecode::int8Text, be(256, 8)), text("256"));
    EXPECT_EQ(decode(pgdecode::int8Number, be(256, 8), 70), number(256));
}

TEST(ValueDecoders, ABinaryValueCutShortIsNullAndIsNotReadPast)
{
    // Each value sits in a block of exactly its size, so that a read past its
    // end is caught (under the address sanitizer) instead of reading the NUL
    // libpq puts after it.
    const struct {
        const char* type;
        ValueDecoder decoder;
        QByteArray whole;
        int meta;
        int layout = 0; // bytes that make a value, when fewer than whole
    } layouts[] = {
        {"int2", pgdecode::int2Number, be(-2, 2), 70},
        {"int4", pgdecode::int4Number, be(-4, 4), 70},
        {"int8", pgdecode::int8Number, be(-8, 8), 70},
        {"int8 as text", pgdecode::int8Text, be(-8, 8), -1},
        {"oid", pgdecode::uint4Integer, be(7, 4), 75},
        {"float4", pgdecode::float4Number, be(0x3f800000, 4), 70},
        {"float8", pgdecode::float8Number, be(0x3ff0000000000000LL, 8), 70},
        {"macaddr", pgdecode::mac6, QByteArray("\x08\x00\x2b\x01\x02\xfe", 6), -1},
        {"macaddr8", pgdecode::mac8, QByteArray("\x08\x00\x2b\x01\x02\xfe\x03\x04", 8), -1},
        {"inet", pgdecode::inet, QByteArray("\x02\x18\x00\x04\xc0\xa8\x00\x01", 8), -1},
        {"inet6", pgdecode::inet, QByteArray("\x03\x40\x00\x10", 4) + QByteArray(15, '\0') + '\x01', -1},
        {"date", pgdecode::date, be(1, 4), -1},
        {"time", pgdecode::time, be(1000000, 8), -1},
        {"timetz", pgdecode::timeTz, be(1000000, 8) + be(3600, 4), -1},
        {"timestamp", pgdecode::timestampUtc, be(1000000, 8), -1},
        // A numeric's digits are optional: its header is its layout.
        {"numeric", pgdecode::numericText, numeric(0, 0, 0, {7}), -1, 8},
        {"numeric as number", pgdecode::numericNumber, numeric(0, 0, 0, {7}), 70, 8},
    };
    for (const auto& l : layouts) {
        for (int length = 0; length <= l.whole.size(); ++length) {
            SCOPED_TRACE(QString("%1 of %2 bytes").arg(l.type).arg(length).toStdString());
            std::unique_ptr<char[]> value(new char[size_t(length)]);
            std::memcpy(value.get(), l.whole.constData(), size_t(length));
            RowBuffer buffer(256);
            char* cell = nullptr;
            l.decoder(buffer, &cell, value.get(), length);
            ASSERT_NE(cell, nullptr);
            bool poisoned;
            const Value v = decodeCell(cell, l.meta, &poisoned);
            EXPECT_EQ(v.kind == Value::Null, length < (l.layout ? l.layout : l.whole.size())) << v.toString().toStdString();
        }
    }
    // A numeric that claims more digits than it holds reads the ones it holds.
    EXPECT_EQ(decode(pgdecode::numericText, be(3, 2) + be(0, 2) + be(0, 2) + be(0, 2) + be(1, 2)), text("1"));
}

TEST(ValueDecoders, LongTextsGetLongHeaders)
{
    // 20000 characters need a three-byte header; the cell starts right before
    // the units.
    const QByteArray value(20000, 'x');
    EXPECT_EQ(decode(pgdecode::keptText, value), text(QString(20000, 'x')));
    const QByteArray bytes(100, '\x01');
    EXPECT_EQ(decode(pgdecode::hex, bytes), text(QString("01").repeated(100)));
}

// What a result column of each type becomes: its output type and the value
// its bytes decode to, in binary and in text results.
TEST(ColumnPlan, Table)
{
    DecodeFlags binary;
    binary.binary = true;
    DecodeFlags floats = binary;
    floats.numIsFloat = true;
    const DecodeFlags textResult;
    QByteArray uuid;
    for (int i = 0; i < 16; ++i)
        uuid.append(char(i));
    const struct {
        const char* guards;
        Oid type;
        DecodeFlags flags;
        int metaType;
        QByteArray bytes;
        Value value;
    } cases[] = {
        {"binary int4 is a number", 23, binary, 70, be(-42, 4), number(-42)},
        {"binary bool is an integer", 16, binary, 75, QByteArray("\x01", 1), integer(1)},
        {"binary int8 stays text, whole", 20, binary, -1, be(INT64_MAX, 8), text("9223372036854775807")},
        {"binary uuid is its bytes in hex", 2950, binary, -1, uuid, text("000102030405060708090A0B0C0D0E0F")},
        {"binary numeric as float is a number", 1700, floats, 70, numeric(1, 0x4000, 3, {1, 2345, 6780}),
         number(-12345.678)},
        {"text int4 stays text", 23, textResult, -1, "42", text("42")},
        {"text bool is an integer", 16, textResult, 75, "f", integer(0)},
        {"text cidr is read as sent", 650, textResult, -1, "10.1.0.0/16", text("10.1.0.0/16")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.guards);
        const ColumnPlan plan = planColumn(c.type, c.flags);
        EXPECT_TRUE(plan.recognised);
        EXPECT_EQ(plan.metaType, c.metaType);
        ASSERT_NE(plan.decoder, nullptr);
        EXPECT_EQ(decode(plan.decoder, c.bytes, plan.metaType), c.value);
    }
    // A NULL bool reads as a NULL of its integer column.
    EXPECT_EQ(planColumn(16, binary).nullCell, cells::nullInteger());
    // Money stays text even where numerics are read as numbers.
    EXPECT_EQ(planColumn(790, floats).metaType, -1);
    // A binary type the reader cannot decode is refused, not misread.
    EXPECT_FALSE(planColumn(650, binary).recognised);
    EXPECT_FALSE(needsServerText(650));
    // Types without a decoder of their binary form are asked for in text;
    // those with one, and the forms that keep the value (uuid), are not.
    for (Oid type : {1186u, 3802u, 1560u, 1562u, 1007u, 600u, 718u, 3614u, 2205u, 3904u, 16385u})
        EXPECT_TRUE(needsServerText(type)) << type;
    for (Oid type : {16u, 17u, 20u, 23u, 25u, 790u, 1082u, 1114u, 1184u, 1266u, 1700u, 2950u, 2278u})
        EXPECT_FALSE(needsServerText(type)) << type;
}

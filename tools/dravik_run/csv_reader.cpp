#include "csv_reader.h"

#include "common/number_text.h"
#include "utf8.h"

#include "common/cells.h"
#include "host/main_ui.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

namespace {

constexpr size_t kShownValue = 40; // characters of a bad value quoted in a message

// Bytes that end a run of unquoted field text.
struct SpecialBytes {
    bool table[256] = {};
    SpecialBytes()
    {
        table[uint8_t(',')] = table[uint8_t('"')] = table[uint8_t('\r')] = table[uint8_t('\n')] = true;
    }
};
const SpecialBytes special;

// Bit 7 of each byte of x that equals c; the lowest one set is exact.
inline uint64_t bytesEqual(uint64_t x, uint64_t c)
{
    constexpr uint64_t ones = 0x0101010101010101ull;
    const uint64_t y = x ^ (c * ones);
    return (y - ones) & ~y & (ones << 7);
}

// The first byte at or after p that ends a run of unquoted text, or end;
// eight bytes at a time.
inline size_t skipText(const char* b, size_t p, size_t end)
{
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    for (; p + 8 <= end; p += 8) {
        uint64_t x;
        std::memcpy(&x, b + p, 8);
        const uint64_t m = bytesEqual(x, ',') | bytesEqual(x, '"') | bytesEqual(x, '\r') | bytesEqual(x, '\n');
        if (m)
            return p + size_t(__builtin_ctzll(m) / 8);
    }
#endif
    while (p < end && !special.table[uint8_t(b[p])])
        ++p;
    return p;
}

// Line feeds from from to to: most quoted values have none.
inline qint64 countLines(const char* from, const char* to)
{
    qint64 n = 0;
    while (from < to && (from = static_cast<const char*>(std::memchr(from, '\n', size_t(to - from))))) {
        ++n;
        ++from;
    }
    return n;
}

// UTF-8 to code units: ASCII eight bytes at a time, the rest (from the first
// other byte on) by utf8::decode.
long decodeText(const char* src, size_t n, char* dest)
{
    size_t i = 0;
    char* out = dest;
    for (; i + 8 <= n; i += 8, out += 16) {
        uint64_t x;
        std::memcpy(&x, src + i, 8);
        if (x & 0x8080808080808080ull)
            break;
        for (int k = 0; k < 8; ++k) {
            out[2 * k] = src[i + size_t(k)];
            out[2 * k + 1] = 0;
        }
    }
    for (; i < n && uint8_t(src[i]) < 0x80; ++i, out += 2) {
        out[0] = src[i];
        out[1] = 0;
    }
    if (i == n)
        return long(n);
    const long rest = utf8::decode(src + i, n - i, out);
    return rest < 0 ? -1 : long(i) + rest;
}

} // namespace

CsvReader::CsvReader(GlobalParameters* parameters, size_t readSize)
    : parameters(parameters), readSize(readSize < 4 ? 4 : readSize), buffer(this->readSize)
{
}

void CsvReader::fail(qint64 atLine, const QString& text)
{
    failAt(QStringLiteral("%1, line %2").arg(input.name()).arg(atLine), text);
}

void CsvReader::failColumn(int column, const QString& text)
{
    failAt(QStringLiteral("%1, line %2, column \"%3\"").arg(input.name()).arg(recordLine).arg(row.colName(column)),
           text);
}

void CsvReader::failAt(const QString& place, const QString& text)
{
    hasFailed = true;
    MainUI::addLog(1, place + QStringLiteral(": ") + text);
    if (parameters && parameters->runStatus != GlobalParameters::Stopped)
        parameters->runStatus = GlobalParameters::Failed;
}

QString CsvReader::fieldText(const Field& field) const
{
    QString text =
        QString::fromUtf8(buffer.data() + field.offset, int(std::min(field.size, size_t(4 * kShownValue))));
    if (text.size() > int(kShownValue) || field.size > 4 * kShownValue)
        text = text.left(int(kShownValue)) + QStringLiteral("...");
    return text;
}

// Reads more bytes after those of the record under way, which first moves to
// the front of the buffer; the buffer grows when the record fills most of it.
bool CsvReader::refill()
{
    if (atEnd)
        return false;
    const size_t keep = end - recordStart;
    if (recordStart > 0) {
        const size_t shift = recordStart;
        std::memmove(buffer.data(), buffer.data() + shift, keep);
        for (Field& f : fields)
            f.offset -= shift;
        progress.next -= shift;
        progress.fieldStart -= std::min(progress.fieldStart, shift);
        recordStart = 0;
        pos = end = keep;
    }
    if (buffer.size() - end < (readSize + 1) / 2) {
        try {
            buffer.resize(buffer.size() * 2);
        } catch (const std::bad_alloc&) {
            atEnd = true;
            fail(recordLine, QStringLiteral("not enough memory for a record of more than %1 bytes").arg(keep));
            return false;
        }
    }
    const size_t before = end;
    for (;;) {
        long got = input.read(buffer.data() + end, buffer.size() - end);
        if (got == InputChannel::Stopped) {
            stopped = atEnd = true;
            return false;
        }
        if (got == InputChannel::Failed) {
            atEnd = true;
            fail(line, QStringLiteral("cannot read the input: %1").arg(input.errorText()));
            return false;
        }
        if (got == 0) {
            atEnd = true;
            break;
        }
        end += size_t(got);
        if (bomChecked || end >= 3)
            break;
    }
    if (!bomChecked) {
        bomChecked = true;
        if (end >= 3 && std::memcmp(buffer.data(), "\xEF\xBB\xBF", 3) == 0)
            recordStart = pos = progress.next = 3;
    }
    return end > before;
}

CsvReader::Record CsvReader::readRecord()
{
    recordStart = pos;
    recordLine = line;
    fields.clear();
    progress = Progress{pos, line, Within::FieldStart, pos, false, line};
    for (;;) {
        const Record r = parseRecord(atEnd);
        if (r == Record::Row)
            undoubleQuotes();
        if (r != Record::NeedMore)
            return r;
        if (!refill()) {
            if (hasFailed)
                return Record::Error;
            if (stopped)
                return Record::End;
        }
    }
}

// Parses the record at recordStart, going on where the last call stopped.
// NeedMore: the bytes end inside it and more may come. final: no more bytes
// come, the record ends with them.
CsvReader::Record CsvReader::parseRecord(bool final)
{
    const char* const b = buffer.data();
    size_t p = progress.next;
    line = progress.line;
    Within within = progress.within;
    size_t fieldStart = progress.fieldStart;
    bool doubled = progress.doubled;
    qint64 quoteLine = progress.quoteLine;
    const auto needMore = [&](size_t at) {
        progress = Progress{at, line, within, fieldStart, doubled, quoteLine};
        return Record::NeedMore;
    };
    const auto row = [&](size_t next) {
        pos = next;
        return Record::Row;
    };
    const auto afterQuote = [this]() {
        fail(line, QStringLiteral("text after the closing quote of a field"));
        return Record::Error;
    };
    const auto bareCR = [this]() {
        fail(line, QStringLiteral("a carriage return (CR) without a line feed outside quotes; "
                                  "lines must end with LF or CR LF"));
        return Record::Error;
    };
    for (;;) {
        switch (within) {
        case Within::FieldStart:
            if (p == end) {
                if (!final)
                    return needMore(p);
                if (p == recordStart)
                    return Record::End;
                fields.push_back(Field{p, 0, false, false}); // after a final comma
                return row(p);
            }
            if (b[p] == '"') {
                within = Within::Quoted;
                quoteLine = line;
                doubled = false;
                fieldStart = ++p;
            } else {
                within = Within::Unquoted;
                fieldStart = p;
            }
            break;
        case Within::Quoted: {
            // p: where the closing quote is looked for.
            const char* f = static_cast<const char*>(std::memchr(b + p, '"', end - p));
            if (!f) {
                line += countLines(b + p, b + end);
                if (!final)
                    return needMore(end);
                fail(quoteLine, QStringLiteral("a quoted field is not closed"));
                return Record::Error;
            }
            const size_t at = size_t(f - b);
            line += countLines(b + p, f);
            if (at + 1 == end && !final)
                return needMore(at); // a doubled quote may follow
            if (at + 1 < end && b[at + 1] == '"') {
                doubled = true;
                p = at + 2;
                break;
            }
            fields.push_back(Field{fieldStart, at - fieldStart, true, doubled});
            within = Within::AfterQuote;
            p = at + 1;
            break;
        }
        case Within::AfterQuote: {
            if (p == end) {
                if (!final)
                    return needMore(p);
                return row(p);
            }
            const char c = b[p];
            if (c == ',') {
                within = Within::FieldStart;
                ++p;
                break;
            }
            if (c == '\n') {
                ++line;
                return row(p + 1);
            }
            if (c != '\r')
                return afterQuote();
            if (p + 1 == end) {
                if (!final)
                    return needMore(p);
                return row(p + 1);
            }
            if (b[p + 1] != '\n')
                return bareCR();
            ++line;
            return row(p + 2);
        }
        case Within::Unquoted: {
            p = skipText(b, p, end);
            if (p == end) {
                if (!final)
                    return needMore(p);
                fields.push_back(Field{fieldStart, p - fieldStart, false, false});
                return row(p);
            }
            const char c = b[p];
            if (c == ',') {
                fields.push_back(Field{fieldStart, p - fieldStart, false, false});
                within = Within::FieldStart;
                ++p;
                break;
            }
            if (c == '\n') {
                fields.push_back(Field{fieldStart, p - fieldStart, false, false});
                ++line;
                return row(p + 1);
            }
            if (c == '"') {
                fail(line, QStringLiteral("a quote inside a field that is not quoted"));
                return Record::Error;
            }
            // CR: ends the record before LF; a CR that ends the input is
            // dropped. Anywhere else outside quotes it is refused: files with
            // CR-only line ends would otherwise read as one line.
            if (p + 1 == end) {
                if (!final)
                    return needMore(p);
                fields.push_back(Field{fieldStart, p - fieldStart, false, false});
                return row(p + 1);
            }
            if (b[p + 1] == '\n') {
                fields.push_back(Field{fieldStart, p - fieldStart, false, false});
                ++line;
                return row(p + 2);
            }
            return bareCR();
        }
        }
    }
}

// Makes each "" of the record's quoted fields a single quote, in place.
void CsvReader::undoubleQuotes()
{
    char* const b = buffer.data();
    for (Field& f : fields) {
        if (!f.doubledQuotes)
            continue;
        char* out = b + f.offset;
        const char* in = out;
        const char* const stop = in + f.size;
        while (in < stop) {
            const char c = *in++;
            *out++ = c;
            if (c == '"')
                ++in; // its double
        }
        f.size = size_t(out - (b + f.offset));
        f.doubledQuotes = false;
    }
}

bool CsvReader::takeHeader()
{
    headerDone = true;
    Record r = readRecord();
    if (r == Record::Error)
        return false;
    if (r == Record::End) {
        if (!stopped)
            fail(1, QStringLiteral("the input is empty; a header line is needed"));
        return false;
    }
    // The shape is set only once every name was read: a refused header
    // leaves no columns behind to be written out.
    const int n = int(fields.size());
    OneRow header;
    header.setNumberOfColumns(n);
    QVector<cells::Kind> headerKinds(n);
    std::vector<char> units;
    static const QString numberSuffix = QStringLiteral(":number");
    static const QString integerSuffix = QStringLiteral(":integer");
    for (int i = 0; i < n; ++i) {
        const Field& f = fields[size_t(i)];
        units.resize(2 * f.size + 2);
        long count = utf8::decode(buffer.data() + f.offset, f.size, units.data());
        if (count < 0) {
            fail(recordLine, QStringLiteral("header field %1 is not valid UTF-8").arg(i + 1));
            return false;
        }
        QString name(int(count), Qt::Uninitialized);
        std::memcpy(name.data(), units.data(), size_t(count) * 2);
        int meta = -1;
        if (name.endsWith(numberSuffix)) {
            meta = cells::kNumberMeta;
            name.chop(numberSuffix.size());
        } else if (name.endsWith(integerSuffix)) {
            meta = cells::kIntegerMeta;
            name.chop(integerSuffix.size());
        }
        header.setColName(i, name);
        header.setMetaType(i, MetaInfo(meta, -1));
        headerKinds[i] = cells::kindOfMeta(meta);
    }
    row.copyFrom(&header);
    kinds = headerKinds;
    return true;
}

bool CsvReader::buildCells()
{
    const size_t need = fields.size() * 12 + (pos - recordStart) * 2;
    if (cellBytes.size() < need) {
        try {
            cellBytes.resize(std::max(need, cellBytes.size() * 2));
        } catch (const std::bad_alloc&) {
            fail(recordLine, QStringLiteral("not enough memory for the cells of a record of %1 bytes").arg(pos - recordStart));
            return false;
        }
    }
    char* out = cellBytes.data();
    char** cellsOut = row.getAllColForWrite();
    const char* src = buffer.data();
    for (size_t i = 0; i < fields.size(); ++i) {
        const Field& f = fields[i];
        switch (kinds[int(i)]) {
        case cells::Kind::Text: {
            if (f.size == 0) {
                cellsOut[i] = f.quoted ? cells::emptyText() : cells::nullText();
                break;
            }
            char* units = out + 4; // room for the longest header in front
            long count = decodeText(src + f.offset, f.size, units);
            if (count < 0) {
                failColumn(int(i), QStringLiteral("the text is not valid UTF-8"));
                return false;
            }
            if (count >= long(cells::kMaxHeaderValue)) {
                failColumn(int(i), QStringLiteral("the text is too long for a cell"));
                return false;
            }
            const uint32_t L = uint32_t(count) + 1;
            char* cell = units - cells::headerSize(L);
            cells::writeHeader(cell, L);
            cellsOut[i] = cell;
            out = units + 2 * count;
            break;
        }
        case cells::Kind::Number: {
            if (f.size == 0) {
                cellsOut[i] = cells::nullNumber();
                break;
            }
            double v;
            numbertext::Parse p = numbertext::parseNumber(src + f.offset, f.size, &v);
            if (p != numbertext::Parse::Ok) {
                failColumn(int(i), p == numbertext::Parse::OutOfRange
                                       ? QStringLiteral("\"%1\" is too large for a number").arg(fieldText(f))
                                       : QStringLiteral("\"%1\" is not a number").arg(fieldText(f)));
                return false;
            }
            std::memcpy(out, &v, 8);
            cellsOut[i] = out;
            out += 8;
            break;
        }
        case cells::Kind::Integer: {
            if (f.size == 0) {
                cellsOut[i] = cells::nullInteger();
                break;
            }
            uint32_t v;
            if (numbertext::parseInteger(src + f.offset, f.size, &v) != numbertext::Parse::Ok) {
                failColumn(int(i), QStringLiteral("\"%1\" is not an integer from 0 to %2")
                                       .arg(fieldText(f))
                                       .arg(numbertext::kMaxInteger));
                return false;
            }
            std::memcpy(out, &v, 4);
            cellsOut[i] = out;
            out += 4;
            break;
        }
        }
    }
    return true;
}

OneRow* CsvReader::nextRow()
{
    // Like every action's routine, the input ends with a stopped or failed run.
    const int status = parameters ? parameters->runStatus.load(std::memory_order_relaxed) : GlobalParameters::Idle;
    if (status == GlobalParameters::Stopped || status == GlobalParameters::Failed)
        stopped = true;
    if (hasFailed || stopped)
        return nullptr;
    if (!headerDone && !takeHeader())
        return nullptr;
    Record r = readRecord();
    if (r != Record::Row)
        return nullptr;
    if (int(fields.size()) != kinds.size()) {
        fail(recordLine, QStringLiteral("%1 fields where the header has %2").arg(fields.size()).arg(kinds.size()));
        return nullptr;
    }
    if (!buildCells())
        return nullptr;
    ++rows;
    return &row;
}

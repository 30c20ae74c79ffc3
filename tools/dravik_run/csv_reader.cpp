#include "csv_reader.h"

#include "number_text.h"
#include "utf8.h"

#include "common/cells.h"
#include "host/main_ui.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t kReadSize = 256 * 1024;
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

} // namespace

CsvReader::CsvReader(GlobalParameters* parameters) : parameters(parameters), buffer(kReadSize) {}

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
    QString text = QString::fromUtf8(bytes.data() + field.offset, int(std::min(field.size, size_t(4 * kShownValue))));
    if (text.size() > int(kShownValue) || field.size > 4 * kShownValue)
        text = text.left(int(kShownValue)) + QStringLiteral("...");
    return text;
}

bool CsvReader::refill()
{
    pos = end = 0;
    if (atEnd)
        return false;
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
            pos = 3;
    }
    return pos < end;
}

CsvReader::Record CsvReader::readRecord()
{
    enum State { FieldStart, Unquoted, CrUnquoted, Quoted, QuoteSeen, CrAfterQuote };
    bytes.clear();
    fields.clear();
    recordLine = line;
    State state = FieldStart;
    size_t fieldStart = 0;
    bool quoted = false;
    qint64 quoteLine = 0;
    bool started = false;
    auto endField = [&]() {
        fields.push_back(Field{fieldStart, bytes.size() - fieldStart, quoted});
        fieldStart = bytes.size();
        quoted = false;
    };
    const QString afterQuote = QStringLiteral("text after the closing quote of a field");
    for (;;) {
        if (pos == end && !refill()) {
            if (hasFailed)
                return Record::Error;
            if (stopped || (state == FieldStart && !started))
                return Record::End;
            if (state == Quoted) {
                fail(quoteLine, QStringLiteral("a quoted field is not closed"));
                return Record::Error;
            }
            endField(); // the last record needs no line break
            return Record::Row;
        }
        started = true;
        const char* b = buffer.data();
        switch (state) {
        case FieldStart:
            if (b[pos] == '"') {
                ++pos;
                quoted = true;
                quoteLine = line;
                state = Quoted;
            } else {
                state = Unquoted;
            }
            break;
        case Unquoted: {
            size_t p = pos;
            while (p < end && !special.table[uint8_t(b[p])])
                ++p;
            bytes.insert(bytes.end(), b + pos, b + p);
            pos = p;
            if (p == end)
                break;
            char c = b[pos++];
            if (c == ',') {
                endField();
                state = FieldStart;
            } else if (c == '\n') {
                ++line;
                endField();
                return Record::Row;
            } else if (c == '\r') {
                state = CrUnquoted;
            } else {
                fail(line, QStringLiteral("a quote inside a field that is not quoted"));
                return Record::Error;
            }
            break;
        }
        case CrUnquoted:
            if (b[pos] == '\n') {
                ++pos;
                ++line;
                endField();
                return Record::Row;
            }
            bytes.push_back('\r'); // a lone CR is text
            state = Unquoted;
            break;
        case Quoted: {
            const char* q = static_cast<const char*>(std::memchr(b + pos, '"', end - pos));
            size_t p = q ? size_t(q - b) : end;
            line += std::count(b + pos, b + p, '\n');
            bytes.insert(bytes.end(), b + pos, b + p);
            pos = p;
            if (q) {
                ++pos;
                state = QuoteSeen;
            }
            break;
        }
        case QuoteSeen: {
            char c = b[pos++];
            if (c == '"') {
                bytes.push_back('"');
                state = Quoted;
            } else if (c == ',') {
                endField();
                state = FieldStart;
            } else if (c == '\n') {
                ++line;
                endField();
                return Record::Row;
            } else if (c == '\r') {
                state = CrAfterQuote;
            } else {
                fail(line, afterQuote);
                return Record::Error;
            }
            break;
        }
        case CrAfterQuote:
            if (b[pos] != '\n') {
                fail(line, afterQuote);
                return Record::Error;
            }
            ++pos;
            ++line;
            endField();
            return Record::Row;
        }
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
    const int n = int(fields.size());
    row.setNumberOfColumns(n);
    kinds.resize(n);
    std::vector<char> units;
    static const QString numberSuffix = QStringLiteral(":number");
    static const QString integerSuffix = QStringLiteral(":integer");
    for (int i = 0; i < n; ++i) {
        const Field& f = fields[size_t(i)];
        units.resize(2 * f.size + 2);
        long count = utf8::decode(bytes.data() + f.offset, f.size, units.data());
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
        row.setColName(i, name);
        row.setMetaType(i, MetaInfo(meta, -1));
        kinds[i] = cells::kindOfMeta(meta);
    }
    return true;
}

bool CsvReader::buildCells()
{
    const size_t need = fields.size() * 12 + bytes.size() * 2;
    if (cellBytes.size() < need)
        cellBytes.resize(std::max(need, cellBytes.size() * 2));
    char* out = cellBytes.data();
    char** cellsOut = row.getAllColForWrite();
    const char* src = bytes.data();
    for (size_t i = 0; i < fields.size(); ++i) {
        const Field& f = fields[i];
        switch (kinds[int(i)]) {
        case cells::Kind::Text: {
            if (f.size == 0) {
                cellsOut[i] = f.quoted ? cells::emptyText() : cells::nullText();
                break;
            }
            char* units = out + 4; // room for the longest header in front
            long count = utf8::decode(src + f.offset, f.size, units);
            if (count < 0) {
                failColumn(int(i), QStringLiteral("the text is not valid UTF-8"));
                return false;
            }
            if (uint32_t(count) >= cells::kMaxHeaderValue) {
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

#include "row_test.h"

#include "host/one_row.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace {

// The text the host gives a cell of the kind: the one text a non-NULL cell
// compares by.
QString textOfCell(cells::Kind kind, const char* cell)
{
    OneRow row;
    row.setNumberOfColumns(1);
    row.setMetaType(0, MetaInfo(kind == cells::Kind::Number ? cells::kNumberMeta : cells::kIntegerMeta, -1));
    row.getAllColForWrite()[0] = const_cast<char*>(cell);
    QString scratch;
    return row.col(0, scratch);
}

} // namespace

bool RowTest::resolve(const OneRow* row, const QString& columnName, const QString& value)
{
    index = row->getIndexOfColumn(columnName);
    if (index < 0)
        return false;
    kind = cells::kindOfMeta(row->getMetaType(index).type);
    nullMatches = value.isEmpty();
    valueMatches = false;
    text = value;
    if (kind == cells::Kind::Text) {
        valueMatches = true;
        return true;
    }
    // A number or an integer matches when its text is the value: find the one
    // cell whose text that is, if any.
    const QByteArray latin = value.toLatin1();
    if (QString::fromLatin1(latin) != value || latin.isEmpty())
        return true;
    const char* begin = latin.constData();
    const char* end = begin + latin.size();
    char cell[8];
    if (kind == cells::Kind::Number) {
        double v = 0;
        const auto parsed = std::from_chars(begin, end, v);
        if (parsed.ec != std::errc() || parsed.ptr != end)
            return true;
        std::memcpy(cell, &v, 8);
        if (cells::isNullNumber(cell))
            return true;
        numberIsNan = std::isnan(v);
        std::memcpy(&numberBits, &v, 8);
    } else {
        uint32_t v = 0;
        const auto parsed = std::from_chars(begin, end, v);
        if (parsed.ec != std::errc() || parsed.ptr != end)
            return true;
        std::memcpy(cell, &v, 4);
        if (cells::isNullInteger(cell))
            return true;
        integer = v;
    }
    valueMatches = textOfCell(kind, cell) == value;
    return true;
}

bool RowTest::passes(const char* const* cellArray) const
{
    const char* cell = cellArray[index];
    if (!cell)
        return nullMatches;
    switch (kind) {
    case cells::Kind::Number: {
        if (cells::isNullNumber(cell))
            return nullMatches;
        if (!valueMatches)
            return false;
        uint64_t bits;
        std::memcpy(&bits, cell, 8);
        return numberIsNan ? std::isnan(cells::numberOf(cell)) : bits == numberBits;
    }
    case cells::Kind::Integer:
        if (cells::isNullInteger(cell))
            return nullMatches;
        return valueMatches && cells::integerOf(cell) == integer;
    case cells::Kind::Text: {
        const char* units;
        uint32_t count;
        if (!cells::textOf(cell, &units, &count))
            return nullMatches;
        return count == uint32_t(text.size()) && std::memcmp(units, text.utf16(), size_t(count) * 2) == 0;
    }
    }
    return false;
}

/*
 * Keeps names, types and cell pointers in parallel lists and turns cells into text according to
 * the column type. setNumberOfColumns() resizes the three together, and col() relies on that when
 * it checks only the cells before reading the type.
 */
#include "one_row.h"

#include "cell_header.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace {
// The host's own NULL text cell for columns nobody filled yet.
char nullTextCell[1] = {char(0x80)};
} // namespace

const QString& OneRow::col(int index, QString& scratch) const
{
    // Cleared first, so a bad index, a null pointer and a NULL cell all give an empty text.
    scratch.clear();
    if (index < 0 || index >= cells.size() || !cells[index])
        return scratch;
    const char* cell = cells[index];
    switch (cells::kindOfMeta(metas[index].type)) {
    case cells::Kind::Number: {
        if (cells::isNullNumber(cell))
            return scratch;
        double v = cells::numberOf(cell);
        if (std::isnan(v))
            scratch = QStringLiteral("nan");
        else if (std::isinf(v))
            scratch = v > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
        else {
            // Shortest text that reads back to the same double, with the C
            // locale's point whatever the process's locale.
            char text[32];
            char* end = text;
            // For 0.25, precision 1 does not read back equal and precision 2 does, so the loop
            // stops there. Seventeen significant digits are enough for any finite double.
            for (int precision = 1; precision <= 17; ++precision) {
                end = std::to_chars(text, text + sizeof text, v, std::chars_format::general, precision).ptr;
                double back = 0;
                std::from_chars(text, end, back);
                if (back == v)
                    break;
            }
            scratch = QString::fromLatin1(text, int(end - text));
        }
        return scratch;
    }
    case cells::Kind::Integer:
        if (!cells::isNullInteger(cell))
            scratch = QString::number(cells::integerOf(cell));
        return scratch;
    case cells::Kind::Text: {
        const char* units;
        uint32_t count;
        if (cells::textOf(cell, &units, &count)) {
            scratch.resize(int(count));
            // The count is in two-byte units. Copying bytes works at whatever address the text
            // starts.
            std::memcpy(scratch.data(), units, size_t(count) * 2);
        }
        return scratch;
    }
    }
    return scratch;
}

void OneRow::setNumberOfColumns(int n)
{
    int old = names.size();
    while (names.size() > n)
        names.removeLast();
    while (names.size() < n)
        names.append(QString());
    metas.resize(n);
    cells.resize(n);
    // Only added columns are set: growing from 2 to 4 touches cells 2 and 3. The NULL cell is
    // shared by all rows, so replace the pointer and never write through it.
    for (int i = old; i < n; ++i)
        cells[i] = nullTextCell;
}

void OneRow::setColName(int index, const QString& name)
{
    if (index >= 0 && index < names.size())
        names[index] = name;
}

QStringList OneRow::getColNamesDeep() const
{
    QStringList copy;
    copy.reserve(names.size());
    // Appending n itself would share its data with this row.
    for (const QString& n : names)
        copy.append(QString(n.constData(), n.size()));
    return copy;
}

void OneRow::setMetaType(int index, const MetaInfo& meta)
{
    if (index >= 0 && index < metas.size())
        metas[index] = meta;
}

void OneRow::copyFrom(const OneRow* other)
{
    names = other->names;
    metas = other->metas;
    // Copies pointers, not cell bytes, so both rows depend on the same memory staying valid.
    cells = other->cells;
    sortInfos = other->sortInfos;
}

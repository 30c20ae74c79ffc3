// Cells as byte arrays, for tests that hand rows of cells to the code under
// test.
#pragma once

#include "host/text_cell.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstring>

inline QByteArray numberCell(double v)
{
    QByteArray b(8, '\0');
    std::memcpy(b.data(), &v, 8);
    return b;
}

inline QByteArray integerCell(uint32_t v)
{
    QByteArray b(4, '\0');
    std::memcpy(b.data(), &v, 4);
    return b;
}

inline QByteArray textCell(const QString& s)
{
    QByteArray b(int(cells::textCellSize(uint32_t(s.size()))), '\0');
    cells::writeTextCell(b.data(), s.constData(), uint32_t(s.size()));
    return b;
}

#include "cells.h"

#include <cstring>

namespace cells {

const char kNullText[1] = {char(0x80)};
const char kEmptyText[1] = {char(0x81)};
const char kNullNumber[8] = {char(0xFF), char(0xFF), char(0xFF), char(0xFF),
                             char(0xFF), char(0xFF), char(0xFF), char(0xFF)};
const char kNullInteger[4] = {char(0xFF), char(0xFF), char(0xFF), char(0xFF)};

QString textCellToString(const char* cell)
{
    const char* units;
    uint32_t count;
    if (!textOf(cell, &units, &count))
        return QString();
    QString text(int(count), Qt::Uninitialized);
    std::memcpy(text.data(), units, size_t(count) * 2);
    return text;
}

namespace {

// Status words as constant text cells: header, then UTF-16LE code units.
template <size_t N>
struct StatusCell {
    char bytes[1 + 2 * (N - 1)];
    constexpr StatusCell(const char (&word)[N]) : bytes{}
    {
        bytes[0] = char(128 + N); // L = characters + 1, always below 127 here
        for (size_t i = 0; i + 1 < N; ++i) {
            bytes[1 + 2 * i] = word[i];
            bytes[2 + 2 * i] = 0;
        }
    }
};

StatusCell<3> ok("OK");
StatusCell<6> error("ERROR");
StatusCell<8> skipped("SKIPPED");
StatusCell<9> tooLong("TOO_LONG");
StatusCell<10> noChange("NO_CHANGE");
StatusCell<9> nullKey("NULL_KEY");
StatusCell<10> noStatus("NO_STATUS");
StatusCell<10> notFound("NOT_FOUND");

char* const clickHouseCells[] = {ok.bytes, error.bytes, skipped.bytes};
char* const oracleCells[] = {ok.bytes, error.bytes, skipped.bytes, tooLong.bytes, noChange.bytes, nullKey.bytes};
char* const postgresCells[] = {ok.bytes, error.bytes, skipped.bytes, tooLong.bytes, noStatus.bytes, notFound.bytes};

} // namespace

const StatusTable& clickHouseStatus()
{
    static const StatusTable table{3, clickHouseCells};
    return table;
}

const StatusTable& oracleStatus()
{
    static const StatusTable table{6, oracleCells};
    return table;
}

const StatusTable& postgresStatus()
{
    static const StatusTable table{6, postgresCells};
    return table;
}

} // namespace cells

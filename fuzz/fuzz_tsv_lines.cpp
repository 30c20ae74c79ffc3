// Fuzz target: a ClickHouse response streamed through the reader's two
// buffers in pieces of fuzzer-chosen sizes, and every line parsed into cells.
// The lines must come out as the response holds them.
#include "clickhouse/reader/response_buffers.h"
#include "clickhouse/reader/tsv_parser.h"

#include "host/cell_header.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// Checks that a cell lies within the area and reads its units.
void touchCell(const char* cell, const std::vector<char>& area)
{
    uint32_t L;
    const int h = cells::readHeader(cell, &L);
    const size_t size = h + (L ? (L - 1) * size_t(2) : 0);
    const bool inArea = cell >= area.data() && cell + size <= area.data() + area.size();
    const bool constant = size == 1;
    if (!inArea && !constant)
        abort();
    volatile unsigned sum = 0;
    for (size_t i = 0; i < size; ++i)
        sum += static_cast<unsigned char>(cell[i]);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    // Settings from the first bytes: buffer size, piece size, columns, trim.
    const size_t half = 8 + data[0] % 120;
    const size_t piece = 1 + data[1] % 64;
    const int columns = 1 + data[2] % 8;
    const bool trim = data[2] & 0x80;
    const char* body = reinterpret_cast<const char*>(data + 3);
    const size_t bodySize = size - 3;

    ResponseBuffers buffers;
    if (!buffers.allocate(half))
        return 0;
    buffers.start();
    std::thread producer([&] {
        for (size_t at = 0; at < bodySize; at += piece)
            if (!buffers.put(body + at, std::min(piece, bodySize - at)))
                break;
        buffers.finish();
    });

    // The lines expected: the body cut at line feeds, a last line without
    // one included.
    std::vector<std::pair<size_t, size_t>> expected;
    for (size_t start = 0; start < bodySize;) {
        const void* lf = std::memchr(body + start, '\n', bodySize - start);
        const size_t end = lf ? size_t(static_cast<const char*>(lf) - body) : bodySize;
        expected.emplace_back(start, end - start);
        start = end + 1;
    }

    std::vector<char> area;
    std::vector<char*> cellArray(size_t(columns), nullptr);
    auto parse = [&](const char* begin, const char* end) {
        area.resize(cellAreaNeeded(columns, size_t(end - begin)));
        if (parseTSVLine(begin, end, area.data(), cellArray.data(), columns, trim))
            for (char* cell : cellArray)
                touchCell(cell, area);
    };

    buffers.waitFirst();
    const char* begin;
    const char* end;
    size_t lineIndex = 0;
    auto check = [&](const char* b, const char* e) {
        if (lineIndex >= expected.size() && b != e)
            abort();
        if (lineIndex < expected.size()) {
            const auto& line = expected[lineIndex];
            if (size_t(e - b) != line.second || std::memcmp(b, body + line.first, line.second) != 0)
                abort();
        }
        ++lineIndex;
    };
    ResponseBuffers::Next next = buffers.headerLine(&begin, &end);
    if (next == ResponseBuffers::Line) {
        check(begin, end);
        parse(begin, end);
        for (;;) {
            next = buffers.nextLine(&begin, &end);
            if (next != ResponseBuffers::Line)
                break;
            check(begin, end);
            parse(begin, end);
        }
        // All lines seen unless one did not fit.
        if (next == ResponseBuffers::End && lineIndex < expected.size())
            abort();
    }
    buffers.requestStop();
    producer.join();
    return 0;
}

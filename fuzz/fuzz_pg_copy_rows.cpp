// Fuzz target: the COPY data of a binary COPY to the client, in messages,
// read into rows the way the Postgres reader does. The first byte chooses
// the column count, the next two the length of each message in turn.
#include "postgres/reader/copy_rows.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int columns = data[0] % 8 + 1;
    size_t at = 1;
    CopyRows rows;
    rows.start(columns);
    std::vector<const char*> values(static_cast<size_t>(columns));
    std::vector<int> lengths(static_cast<size_t>(columns));
    while (at + 2 <= size) {
        size_t n = (size_t(data[at]) << 8) | data[at + 1];
        at += 2;
        if (n > size - at)
            n = size - at;
        // Each message in a block of its own size, so a read past it shows.
        std::unique_ptr<char[]> message(new char[n ? n : 1]);
        std::memcpy(message.get(), data + at, n);
        at += n;
        if (!rows.take(message.get(), int(n)))
            return 0;
        for (;;) {
            const CopyRows::Next got = rows.rowOfMessage(values.data(), lengths.data());
            if (got == CopyRows::Next::Failed)
                return 0;
            if (got == CopyRows::Next::End)
                break;
            volatile unsigned sum = 0;
            for (int c = 0; c < columns; ++c) {
                for (int i = 0; values[c] && i < lengths[c]; ++i)
                    sum += static_cast<unsigned char>(values[c][i]);
            }
        }
    }
    return 0;
}

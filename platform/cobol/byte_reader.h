// The one way record bytes are read: a span is handed out only when it lies
// wholly inside the record.
#pragma once

#include <cstddef>
#include <cstdint>

namespace cobolaccess {

class ByteReader {
public:
    ByteReader(const uint8_t* data, size_t size) : data(data), size(size) {}

    // The n bytes from offset on, or null when they pass the end.
    const uint8_t* span(size_t offset, size_t n) const
    {
        if (offset > size || n > size - offset)
            return nullptr;
        return data + offset;
    }

private:
    const uint8_t* data;
    size_t size;
};

} // namespace cobolaccess

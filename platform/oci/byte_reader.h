// The one reader of caller-owned bytes (statement texts, attribute values,
// bind buffers): every load checks the bound first.
// Functions returning bool return true when they worked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace ocistandin {

class ByteReader
{
public:
    ByteReader(const void* data, size_t size)
        : m_data(static_cast<const uint8_t*>(data)), m_size(data ? size : 0) {}

    size_t size() const { return m_size; }
    size_t left() const { return m_size - m_pos; }
    const uint8_t* at() const { return m_data + m_pos; }

    // Copies n bytes into out and moves on; false (nothing read) past the end.
    bool read(void* out, size_t n)
    {
        if (n > left())
            return false;
        std::memcpy(out, m_data + m_pos, n);
        m_pos += n;
        return true;
    }

    bool readU16(uint16_t& v) { return read(&v, sizeof v); }

    // A view of the next n bytes without copying; false past the end.
    bool take(size_t n, const uint8_t*& out)
    {
        if (n > left())
            return false;
        out = m_data + m_pos;
        m_pos += n;
        return true;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

} // namespace ocistandin

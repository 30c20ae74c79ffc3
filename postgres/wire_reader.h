// Reading the bytes of one binary field value: big-endian integers and runs
// of bytes, each checked against the value's end here, in one place, so that
// no decoder reads past what the server sent.
// Functions returning bool return true when they worked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace pgdecode {

class WireReader {
public:
    WireReader(const char* value, int length)
        : at(reinterpret_cast<const unsigned char*>(value)), end(at + (length > 0 ? length : 0))
    {
    }

    size_t left() const { return size_t(end - at); }

    // The next big-endian integer of sizeof(T) bytes into *out; false, with
    // nothing read, when fewer bytes are left.
    template <typename T>
    bool read(T* out)
    {
        static_assert(std::is_integral<T>::value, "integers only");
        if (left() < sizeof(T))
            return false;
        *out = bigEndian<T>(at);
        at += sizeof(T);
        return true;
    }

    // The next n bytes, or null when fewer are left.
    const unsigned char* bytes(size_t n)
    {
        if (left() < n)
            return nullptr;
        const unsigned char* run = at;
        at += n;
        return run;
    }

    // The integer of sizeof(T) bytes at offset from here, without moving; 0
    // when it does not lie wholly inside the value.
    template <typename T>
    T peek(size_t offset) const
    {
        static_assert(std::is_integral<T>::value, "integers only");
        if (offset > left() || left() - offset < sizeof(T))
            return T(0);
        return bigEndian<T>(at + offset);
    }

private:
    template <typename T>
    static T bigEndian(const unsigned char* p)
    {
        using U = typename std::make_unsigned<T>::type;
        U v = 0;
        for (size_t i = 0; i < sizeof(T); ++i)
            v = U((v << 8) | p[i]);
        return T(v);
    }

    const unsigned char* at;
    const unsigned char* end;
};

// The value as one big-endian integer of sizeof(T) bytes; false when it is
// shorter (bytes after it are not looked at).
template <typename T>
bool readWhole(const char* value, int length, T* out)
{
    WireReader in(value, length);
    return in.read(out);
}

} // namespace pgdecode

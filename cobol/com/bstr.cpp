// BSTR strings: the C library's malloc block of a 4-byte byte count, the code
// units and a zero unit; the string points at the first code unit. Components
// allocate the strings they hand out the same way.
#include "com_runtime.h"

#include <cstdlib>
#include <cstring>

BSTR SysAllocStringLen(const OLECHAR* text, uint32_t length)
{
    if (length > 0x7FFFFFF0u / 2)
        return nullptr;
    char* block = static_cast<char*>(std::malloc(4 + size_t(length) * 2 + 2));
    if (!block)
        return nullptr;
    const uint32_t bytes = length * 2;
    std::memcpy(block, &bytes, 4);
    BSTR s = reinterpret_cast<BSTR>(block + 4);
    if (text)
        std::memcpy(s, text, size_t(length) * 2);
    else
        std::memset(s, 0, size_t(length) * 2);
    s[length] = 0;
    return s;
}

uint32_t SysStringLen(BSTR s)
{
    if (!s)
        return 0;
    uint32_t bytes;
    std::memcpy(&bytes, reinterpret_cast<const char*>(s) - 4, 4);
    return bytes / 2;
}

void SysFreeString(BSTR s)
{
    if (s)
        std::free(reinterpret_cast<char*>(s) - 4);
}

HRESULT VariantClear(VARIANT* v)
{
    if (!v)
        return E_POINTER;
    if (!(v->vt & VT_BYREF)) {
        if (v->vt == VT_BSTR)
            SysFreeString(v->bstrVal);
        else if ((v->vt == VT_UNKNOWN || v->vt == VT_DISPATCH) && v->punkVal)
            Release(v->punkVal);
    }
    std::memset(v, 0, sizeof *v);
    return S_OK;
}

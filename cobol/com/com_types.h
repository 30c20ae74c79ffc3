// The component interface layer's types: result codes, identifiers, BSTR
// strings and VARIANT values, laid out as the components expect them. An
// object is a pointer to its table of functions; each takes the object first.
#pragma once

#include <cstdint>

typedef int32_t HRESULT;
typedef char16_t OLECHAR;
typedef OLECHAR* BSTR;
typedef uint16_t VARTYPE;

struct GUID {
    uint32_t data1;
    uint16_t data2;
    uint16_t data3;
    uint8_t data4[8];
};
typedef GUID CLSID;
typedef GUID IID;

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = HRESULT(0x80004001u);
constexpr HRESULT E_NOINTERFACE = HRESULT(0x80004002u);
constexpr HRESULT E_POINTER = HRESULT(0x80004003u);
constexpr HRESULT E_FAIL = HRESULT(0x80004005u);
constexpr HRESULT E_OUTOFMEMORY = HRESULT(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = HRESULT(0x80070057u);
constexpr HRESULT CLASS_E_NOAGGREGATION = HRESULT(0x80040110u);
constexpr HRESULT REGDB_E_CLASSNOTREG = HRESULT(0x80040154u);
constexpr HRESULT CO_E_NOTINITIALIZED = HRESULT(0x800401F0u);
constexpr HRESULT CO_E_ERRORINDLL = HRESULT(0x800401F9u);
constexpr HRESULT RPC_E_CHANGED_MODE = HRESULT(0x80010106u);

constexpr uint32_t COINIT_MULTITHREADED = 0;
constexpr uint32_t COINIT_APARTMENTTHREADED = 2;
constexpr uint32_t CLSCTX_INPROC_SERVER = 1;
constexpr uint32_t CLSCTX_INPROC_HANDLER = 2;
constexpr uint32_t CLSCTX_LOCAL_SERVER = 4;
constexpr uint32_t CLSCTX_REMOTE_SERVER = 16;

enum : VARTYPE {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_CY = 6,
    VT_DATE = 7,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_VARIANT = 12,
    VT_UNKNOWN = 13,
    VT_DECIMAL = 14,
    VT_I1 = 16,
    VT_UI1 = 17,
    VT_UI2 = 18,
    VT_UI4 = 19,
    VT_I8 = 20,
    VT_UI8 = 21,
    VT_INT = 22,
    VT_UINT = 23,
    VT_ARRAY = 0x2000,
    VT_BYREF = 0x4000,
};

struct VARIANT {
    VARTYPE vt;
    uint16_t wReserved1, wReserved2, wReserved3;
    union {
        int64_t llVal;
        uint64_t ullVal;
        int32_t lVal;
        uint32_t ulVal;
        int16_t iVal;
        uint16_t uiVal;
        int8_t cVal;
        uint8_t bVal;
        float fltVal;
        double dblVal;
        double date;
        int64_t cyVal; // currency: units of 1/10000
        int16_t boolVal; // -1 true, 0 false
        int32_t scode;
        BSTR bstrVal;
        void* punkVal;
        struct {
            void* pvRecord;
            void* pRecInfo;
        } record;
    };
};

// Passed by value to item calls: both sides must agree on its size.
static_assert(sizeof(VARIANT) == 24, "a VARIANT is 24 bytes on 64-bit systems");

inline bool operator==(const GUID& a, const GUID& b)
{
    if (a.data1 != b.data1 || a.data2 != b.data2 || a.data3 != b.data3)
        return false;
    for (int i = 0; i < 8; ++i)
        if (a.data4[i] != b.data4[i])
            return false;
    return true;
}

inline bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
inline bool FAILED(HRESULT hr) { return hr < 0; }

// Calls slot `slot` of an object's function table.
template <typename R, typename... Args>
inline R callSlot(void* object, int slot, Args... args)
{
    void* const* table = *static_cast<void* const* const*>(object);
    return reinterpret_cast<R (*)(void*, Args...)>(table[slot])(object, args...);
}

// The three operations every object has.
inline HRESULT QueryInterface(void* object, const IID& iid, void** out)
{
    return callSlot<HRESULT>(object, 0, &iid, out);
}
inline uint32_t AddRef(void* object) { return callSlot<uint32_t>(object, 1); }
inline uint32_t Release(void* object) { return callSlot<uint32_t>(object, 2); }

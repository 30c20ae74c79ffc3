// The binary conventions the component shares with its callers: result codes,
// class and interface identifiers, BSTR strings and VARIANT values. Objects are
// a pointer to a table of functions whose first argument is the object.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace cobolaccess {

typedef int32_t HRESULT;
typedef char16_t* BSTR;

struct GUID {
    uint32_t data1;
    uint16_t data2;
    uint16_t data3;
    uint8_t data4[8];
};

inline bool sameGuid(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = HRESULT(0x80004001u);
constexpr HRESULT E_NOINTERFACE = HRESULT(0x80004002u);
constexpr HRESULT E_POINTER = HRESULT(0x80004003u);
constexpr HRESULT E_UNEXPECTED = HRESULT(0x8000FFFFu);
constexpr HRESULT E_OUTOFMEMORY = HRESULT(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = HRESULT(0x80070057u);
constexpr HRESULT CLASS_E_NOAGGREGATION = HRESULT(0x80040110u);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = HRESULT(0x80040111u);
constexpr HRESULT DISP_E_TYPEMISMATCH = HRESULT(0x80020005u);
constexpr HRESULT DISP_E_BADINDEX = HRESULT(0x8002000Bu);
// The component's own failures; the reader's error text says more.
constexpr HRESULT COBOL_E_FDD = HRESULT(0x80040201u);       // FDD file missing or refused
constexpr HRESULT COBOL_E_COPYBOOK = HRESULT(0x80040202u);  // copybook missing or refused
constexpr HRESULT COBOL_E_DATAFILE = HRESULT(0x80040203u);  // data file cannot be opened or read
constexpr HRESULT COBOL_E_BADDATA = HRESULT(0x80040204u);   // record bytes that no field value can come from
constexpr HRESULT COBOL_E_NORECORD = HRESULT(0x80040205u);  // no record is current

enum VarType : uint16_t { VT_EMPTY = 0, VT_I2 = 2, VT_I4 = 3, VT_BSTR = 8, VT_I1 = 16, VT_UI1 = 17,
                          VT_UI2 = 18, VT_UI4 = 19, VT_I8 = 20, VT_UI8 = 21, VT_INT = 22, VT_UINT = 23 };

struct VARIANT {
    uint16_t vt;
    uint16_t reserved1, reserved2, reserved3;
    union {
        int64_t llVal;
        uint64_t ullVal;
        int32_t lVal;
        uint32_t ulVal;
        int16_t iVal;
        uint16_t uiVal;
        int8_t cVal;
        uint8_t bVal;
        double dblVal;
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

// {23226DE6-C3FA-11D5-84D5-10C204000000}: the data-file reader.
constexpr GUID kReaderClass = {0x23226DE6, 0xC3FA, 0x11D5, {0x84, 0xD5, 0x10, 0xC2, 0x04, 0x00, 0x00, 0x00}};
// {23226DE5-C3FA-11D5-84D5-10C204000000}: its interface.
constexpr GUID kReaderInterface = {0x23226DE5, 0xC3FA, 0x11D5, {0x84, 0xD5, 0x10, 0xC2, 0x04, 0x00, 0x00, 0x00}};
// {5B0F7E21-3C94-4D1A-8E6B-2F47A9C1D803}: the text of the reader's last
// failure, an interface of this component's own (error_text.h).
constexpr GUID kErrorTextInterface = {0x5B0F7E21, 0x3C94, 0x4D1A, {0x8E, 0x6B, 0x2F, 0x47, 0xA9, 0xC1, 0xD8, 0x03}};
// {9C4E2B17-6A35-4F08-B1D2-7E5A3C8F6014}: the reader's warnings, likewise
// an interface of this component's own (warning_text.h).
constexpr GUID kWarningTextInterface = {0x9C4E2B17, 0x6A35, 0x4F08, {0xB1, 0xD2, 0x7E, 0x5A, 0x3C, 0x8F, 0x60, 0x14}};
constexpr GUID kUnknownInterface = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr GUID kDispatchInterface = {0x00020400, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr GUID kClassFactoryInterface = {0x00000001, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// A BSTR is the C library's malloc block of a 4-byte byte count, the code
// units and a zero unit; the pointer is to the first code unit. Callers free
// what they receive with free() of the block.
inline BSTR allocString(uint32_t units)
{
    char* block = static_cast<char*>(std::malloc(4 + size_t(units) * 2 + 2));
    if (!block)
        return nullptr;
    const uint32_t bytes = units * 2;
    std::memcpy(block, &bytes, 4);
    BSTR s = reinterpret_cast<BSTR>(block + 4);
    s[units] = 0;
    return s;
}

// Shortens a string made by allocString to its first units code units.
inline void setStringLength(BSTR s, uint32_t units)
{
    const uint32_t bytes = units * 2;
    std::memcpy(reinterpret_cast<char*>(s) - 4, &bytes, 4);
    s[units] = 0;
}

inline BSTR stringFromLatin1(const char* text, size_t n)
{
    BSTR s = allocString(uint32_t(n));
    if (s)
        for (size_t i = 0; i < n; ++i)
            s[i] = static_cast<unsigned char>(text[i]);
    return s;
}

} // namespace cobolaccess

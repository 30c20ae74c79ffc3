// A data-access component with the reader's table and nothing more: no
// interface of ours, and a function after the table's last slot that answers
// with a text, so that a caller reading past the table shows in its message.
// It opens any FDD path except one ending in "refused.fdd" and then holds one
// record of one field "V" whose value has 268,435,455 units, one more than a
// text cell holds (the pages are never written, so they take no memory).
#include "com_abi.h"

using namespace cobolaccess;

namespace {

constexpr HRESULT E_FAIL = HRESULT(0x80004005u);
constexpr uint32_t kValueUnits = (1u << 28) - 1;

// The value's units are left as the allocation gives them: calloc's pages
// are never written.
BSTR makeString(const char* text, uint32_t units)
{
    if (text)
        return stringFromLatin1(text, units);
    char* block = static_cast<char*>(std::calloc(1, 4 + size_t(units) * 2 + 2));
    if (!block)
        return nullptr;
    const uint32_t bytes = units * 2;
    std::memcpy(block, &bytes, 4);
    return reinterpret_cast<BSTR>(block + 4);
}

struct Object {
    const void* const* table;
    long references;
};

// No object has an interface beyond the one it was made with.
HRESULT query(void*, const GUID*, void** out)
{
    *out = nullptr;
    return E_NOINTERFACE;
}

uint32_t addRef(void* self)
{
    return uint32_t(++static_cast<Object*>(self)->references);
}

uint32_t release(void* self)
{
    Object* o = static_cast<Object*>(self);
    const long left = --o->references;
    if (left == 0)
        delete o;
    return uint32_t(left);
}

HRESULT notImplemented(void*) { return E_NOTIMPL; }

Object* make(const void* const* table)
{
    return new Object{table, 1};
}

// ---- Field ----
HRESULT fieldName(void*, BSTR* out)
{
    *out = makeString("V", 1);
    return S_OK;
}

HRESULT fieldValue(void*, VARIANT* out)
{
    out->vt = VT_BSTR;
    out->bstrVal = makeString(nullptr, kValueUnits);
    return out->bstrVal ? S_OK : E_FAIL;
}

const void* const kFieldTable[] = {
    reinterpret_cast<const void*>(&query),          reinterpret_cast<const void*>(&addRef),
    reinterpret_cast<const void*>(&release),        reinterpret_cast<const void*>(&notImplemented),
    reinterpret_cast<const void*>(&notImplemented), reinterpret_cast<const void*>(&notImplemented),
    reinterpret_cast<const void*>(&notImplemented), reinterpret_cast<const void*>(&fieldName),
    reinterpret_cast<const void*>(&notImplemented), reinterpret_cast<const void*>(&fieldValue),
};

// ---- Collection ----
HRESULT collectionCount(void*, int32_t* out)
{
    *out = 1;
    return S_OK;
}

HRESULT collectionItem(void*, VARIANT index, void** out)
{
    if (index.lVal != 0) {
        *out = nullptr;
        return E_FAIL;
    }
    *out = make(kFieldTable);
    return S_OK;
}

const void* const kCollectionTable[] = {
    reinterpret_cast<const void*>(&query),          reinterpret_cast<const void*>(&addRef),
    reinterpret_cast<const void*>(&release),        reinterpret_cast<const void*>(&notImplemented),
    reinterpret_cast<const void*>(&notImplemented), reinterpret_cast<const void*>(&notImplemented),
    reinterpret_cast<const void*>(&notImplemented), reinterpret_cast<const void*>(&collectionCount),
    reinterpret_cast<const void*>(&collectionItem),
};

// ---- Reader ----
struct Reader {
    Object object;
    int recordsLeft;
};

HRESULT readerOpen(void* self, BSTR path, int32_t, int32_t)
{
    size_t n = 0;
    while (path && path[n])
        ++n;
    static const char refused[] = "refused.fdd";
    const size_t r = sizeof refused - 1;
    bool isRefused = n >= r;
    for (size_t i = 0; isRefused && i < r; ++i)
        isRefused = path[n - r + i] == char16_t(refused[i]);
    static_cast<Reader*>(self)->recordsLeft = 1;
    return isRefused ? E_FAIL : S_OK;
}

HRESULT readerClose(void*) { return S_OK; }

HRESULT readerNext(void* self)
{
    Reader* r = static_cast<Reader*>(self);
    if (r->recordsLeft <= 0)
        return S_FALSE;
    --r->recordsLeft;
    return S_OK;
}

HRESULT readerFields(void*, void** out)
{
    *out = make(kCollectionTable);
    return S_OK;
}

// Not a slot of the reader: what a caller gets that reads one past the table.
HRESULT pastTheTable(void*, BSTR* out)
{
    static const char text[] = "called past the reader's table";
    *out = makeString(text, sizeof text - 1);
    return S_OK;
}

uint32_t readerRelease(void* self)
{
    Reader* r = static_cast<Reader*>(self);
    const long left = --r->object.references;
    if (left == 0)
        delete r;
    return uint32_t(left);
}

const void* const kReaderTable[] = {
    reinterpret_cast<const void*>(&query),          reinterpret_cast<const void*>(&addRef),
    reinterpret_cast<const void*>(&readerRelease),  reinterpret_cast<const void*>(&notImplemented),
    reinterpret_cast<const void*>(&notImplemented), reinterpret_cast<const void*>(&notImplemented),
    reinterpret_cast<const void*>(&notImplemented), reinterpret_cast<const void*>(&readerOpen),
    reinterpret_cast<const void*>(&readerClose),    reinterpret_cast<const void*>(&notImplemented),
    reinterpret_cast<const void*>(&notImplemented), reinterpret_cast<const void*>(&readerNext),
    reinterpret_cast<const void*>(&notImplemented), reinterpret_cast<const void*>(&notImplemented),
    reinterpret_cast<const void*>(&notImplemented), reinterpret_cast<const void*>(&notImplemented),
    reinterpret_cast<const void*>(&notImplemented), reinterpret_cast<const void*>(&notImplemented),
    reinterpret_cast<const void*>(&notImplemented), reinterpret_cast<const void*>(&notImplemented),
    reinterpret_cast<const void*>(&notImplemented), reinterpret_cast<const void*>(&readerFields),
    // Slot 21 was the last.
    reinterpret_cast<const void*>(&pastTheTable),
};

// ---- Class factory ----
HRESULT factoryCreate(void*, void* outer, const GUID*, void** out)
{
    *out = nullptr;
    if (outer)
        return E_FAIL;
    *out = new Reader{{kReaderTable, 1}, 0};
    return S_OK;
}

HRESULT factoryLock(void*, int32_t) { return S_OK; }

const void* const kFactoryTable[] = {
    reinterpret_cast<const void*>(&query), reinterpret_cast<const void*>(&addRef),
    reinterpret_cast<const void*>(&release), reinterpret_cast<const void*>(&factoryCreate),
    reinterpret_cast<const void*>(&factoryLock),
};

} // namespace

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(const GUID*, const GUID*, void** out)
{
    *out = make(kFactoryTable);
    return S_OK;
}

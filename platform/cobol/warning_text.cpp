#include "warning_text.h"

#include "string_text.h"

#include <new>

namespace cobolaccess {

namespace {

struct WarningText {
    const void* const* table;
    long references = 1;
    Reader* reader;
};

HRESULT warningTextQuery(void* self, const GUID* iid, void** out);

uint32_t warningTextAddRef(void* self)
{
    return uint32_t(++static_cast<WarningText*>(self)->references);
}

uint32_t warningTextRelease(void* self)
{
    WarningText* w = static_cast<WarningText*>(self);
    const long left = --w->references;
    if (left == 0) {
        Reader* reader = w->reader;
        delete w;
        --liveObjects;
        // The reader's own release function, through its table.
        reinterpret_cast<uint32_t (*)(void*)>(const_cast<void*>(reader->table[2]))(reader);
    }
    return uint32_t(left);
}

// Slot 3: the warnings not taken yet, one a line; they are taken.
HRESULT warningTextTake(void* self, BSTR* out)
{
    if (!out)
        return E_POINTER;
    Reader* r = static_cast<WarningText*>(self)->reader;
    std::string text;
    for (const std::string& w : r->warnings)
        text += (text.empty() ? "" : "\n") + w;
    *out = stringFromUtf8(text);
    if (!*out)
        return E_OUTOFMEMORY;
    r->warnings.clear();
    return S_OK;
}

const void* const kWarningTextTable[] = {
    reinterpret_cast<const void*>(&warningTextQuery), reinterpret_cast<const void*>(&warningTextAddRef),
    reinterpret_cast<const void*>(&warningTextRelease), reinterpret_cast<const void*>(&warningTextTake),
};

HRESULT warningTextQuery(void* self, const GUID* iid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!iid)
        return E_POINTER;
    WarningText* w = static_cast<WarningText*>(self);
    if (sameGuid(*iid, kWarningTextInterface)) {
        warningTextAddRef(self);
        *out = self;
        return S_OK;
    }
    // Every other interface, IUnknown included, is the reader's.
    return reinterpret_cast<HRESULT (*)(void*, const GUID*, void**)>(const_cast<void*>(w->reader->table[0]))(
        w->reader, iid, out);
}

} // namespace

HRESULT queryWarningText(Reader* reader, void** out)
{
    WarningText* w = new (std::nothrow) WarningText;
    if (!w)
        return E_OUTOFMEMORY;
    w->table = kWarningTextTable;
    w->reader = reader;
    ++reader->references;
    ++liveObjects;
    *out = w;
    return S_OK;
}

} // namespace cobolaccess

#include "error_text.h"

#include "string_text.h"

#include <new>

namespace cobolaccess {

namespace {

struct ErrorText {
    // Must stay the first member: COM callers find the functions through the pointer at the
    // object's start.
    const void* const* table;
    long references = 1;
    Reader* reader;
};

HRESULT errorTextQuery(void* self, const GUID* iid, void** out);

uint32_t errorTextAddRef(void* self)
{
    return uint32_t(++static_cast<ErrorText*>(self)->references);
}

uint32_t errorTextRelease(void* self)
{
    ErrorText* e = static_cast<ErrorText*>(self);
    const long left = --e->references;
    if (left == 0) {
        // The reader pointer is copied out first because e is gone after the delete.
        Reader* reader = e->reader;
        delete e;
        --liveObjects;
        // The reader's own release function, through its table.
        reinterpret_cast<uint32_t (*)(void*)>(const_cast<void*>(reader->table[2]))(reader);
    }
    return uint32_t(left);
}

// Slot 3: the text of the reader's last failure (empty when none).
HRESULT errorTextText(void* self, BSTR* out)
{
    if (!out)
        return E_POINTER;
    *out = stringFromUtf8(static_cast<ErrorText*>(self)->reader->error);
    return *out ? S_OK : E_OUTOFMEMORY;
}

// Slot 4: the warnings not yet taken.
HRESULT errorTextWarnings(void* self, BSTR* out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    // The copybook's warnings (from open) first, then the records' bad data.
    Reader* r = static_cast<ErrorText*>(self)->reader;
    std::string text;
    for (const std::string& w : r->warnings)
        text += (text.empty() ? "" : "\n") + w;
    r->warnings.clear();
    std::string bad;
    if (r->badData.take(&bad))
        text += (text.empty() ? "" : "\n") + bad;
    if (text.empty())
        return S_FALSE;
    *out = stringFromUtf8(text);
    return *out ? S_OK : E_OUTOFMEMORY;
}

// Slot 5: the file's number of the current record.
HRESULT errorTextRecordNumber(void* self, uint64_t* out)
{
    if (!out)
        return E_POINTER;
    const Reader* r = static_cast<ErrorText*>(self)->reader;
    *out = r->haveRecord ? r->file.view().number : 0;
    return r->haveRecord ? S_OK : S_FALSE;
}

const void* const kErrorTextTable[] = {
    reinterpret_cast<const void*>(&errorTextQuery),   reinterpret_cast<const void*>(&errorTextAddRef),
    reinterpret_cast<const void*>(&errorTextRelease), reinterpret_cast<const void*>(&errorTextText),
    reinterpret_cast<const void*>(&errorTextWarnings), reinterpret_cast<const void*>(&errorTextRecordNumber),
};

HRESULT errorTextQuery(void* self, const GUID* iid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!iid)
        return E_POINTER;
    ErrorText* e = static_cast<ErrorText*>(self);
    if (sameGuid(*iid, kErrorTextInterface)) {
        errorTextAddRef(self);
        *out = self;
        return S_OK;
    }
    // Every other interface, IUnknown included, is the reader's.
    return reinterpret_cast<HRESULT (*)(void*, const GUID*, void**)>(const_cast<void*>(e->reader->table[0]))(
        e->reader, iid, out);
}

} // namespace

HRESULT queryErrorText(Reader* reader, void** out)
{
    ErrorText* e = new (std::nothrow) ErrorText;
    if (!e)
        return E_OUTOFMEMORY;
    e->table = kErrorTextTable;
    e->reader = reader;
    // Without this reference the reader could be freed while its error text is still wanted.
    ++reader->references;
    ++liveObjects;
    *out = e;
    return S_OK;
}

} // namespace cobolaccess

// The objects' functions, in the slot order of their tables. Slots 3 to 6
// (the dispatch interface) and the reader's unused slots answer E_NOTIMPL.
// A collection keeps its reader alive and a field its collection; released
// ones are kept by the reader for reuse, so reading a record allocates only
// the value strings.
#include "objects.h"

#include "bounded_file.h"
#include "copybook.h"
#include "error_text.h"
#include "fdd_file.h"
#include "record_view.h"
#include "string_text.h"

#include <mutex>
#include <set>

namespace cobolaccess {

std::atomic<long> liveObjects{0};

namespace {

HRESULT notImplemented(void*) { return E_NOTIMPL; }

// ---- Reader ----

HRESULT readerQuery(void* self, const GUID* iid, void** out);
uint32_t readerAddRef(void* self)
{
    return uint32_t(++static_cast<Reader*>(self)->references);
}
uint32_t readerRelease(void* self)
{
    Reader* r = static_cast<Reader*>(self);
    const long left = --r->references;
    if (left == 0)
        delete r;
    return uint32_t(left);
}

// Slot 7: opens the FDD file. first must be 0 (from the first record) and
// mode 1 (reading).
HRESULT readerOpen(void* self, BSTR path, int32_t first, int32_t mode)
{
    Reader* r = static_cast<Reader*>(self);
    r->isOpen = false;
    r->haveRecord = false;
    r->file.close();
    r->layout = Layout();
    r->options = FddOptions();
    r->warnings.clear();
    if (!path)
        return r->fail(E_POINTER, "no FDD file name");
    if (first != 0 || mode != 1)
        return r->fail(E_INVALIDARG, "open takes 0 (from the first record) and 1 (for reading)");
    const std::string fdd = utf8FromString(path);
    std::string why;
    if (!readFddFile(fdd, &r->options, &why))
        return r->fail(COBOL_E_FDD, why);
    std::string text;
    if (!readBoundedFile(r->options.copybookPath, "copybook", kMostCopybookBytes, &text, &why))
        return r->fail(COBOL_E_COPYBOOK, why);
    if (!parseCopybook(text, r->options, &r->layout, &why))
        return r->fail(COBOL_E_COPYBOOK, "copybook " + r->options.copybookPath + ", " + why);
    r->warnings.insert(r->warnings.end(), r->layout.warnings.begin(), r->layout.warnings.end());
    if (!r->file.open(r->options.dataPath, r->options, r->layout, &why))
        return r->fail(COBOL_E_DATAFILE, why);
    r->badData.reset(r->options.badData, r->layout.fields.size());
    r->isOpen = true;
    r->error.clear();
    return S_OK;
}

// Slot 8.
HRESULT readerClose(void* self)
{
    Reader* r = static_cast<Reader*>(self);
    r->file.close();
    r->isOpen = false;
    r->haveRecord = false;
    return S_OK;
}

// bad-data = skip: whether every field of the file's current record gives a
// value; the fields that do not are noted (all of them, so that each column
// is reported at its first bad record).
bool wholeRecordDecodes(Reader* r)
{
    const RecordView& view = r->file.view();
    bool whole = true;
    for (uint32_t i = 0; i < r->layout.fields.size(); ++i) {
        BSTR s = nullptr;
        std::string why;
        const HRESULT hr = recordValueIn(r->layout, r->options, view, r->file.record(), r->file.length(), i, &s, &why);
        freeString(s);
        if (hr == COBOL_E_BADDATA) {
            r->badData.note(view.number, i, why);
            whole = false;
        }
    }
    return whole;
}

// Slot 11: S_OK with the next record current, S_FALSE after the last.
HRESULT readerNext(void* self)
{
    Reader* r = static_cast<Reader*>(self);
    r->haveRecord = false;
    if (!r->isOpen)
        return r->fail(COBOL_E_NORECORD, "the reader is not open");
    std::string why;
    for (;;) {
        const HRESULT hr = r->file.next(&why);
        if (hr == S_FALSE) {
            r->badData.finish();
            return hr;
        }
        if (hr != S_OK)
            return r->fail(hr, why);
        if (r->options.badData != BadData::Skip || wholeRecordDecodes(r)) {
            r->haveRecord = true;
            return S_OK;
        }
    }
}

// Slot 21: the fields of the current record, or of the layout when no record
// is current.
HRESULT readerFields(void* self, void** out)
{
    Reader* r = static_cast<Reader*>(self);
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!r->isOpen)
        return r->fail(COBOL_E_NORECORD, "the reader is not open");
    Collection* c = r->makeCollection(!r->haveRecord);
    if (!c)
        return E_OUTOFMEMORY;
    if (r->haveRecord) {
        const RecordView& view = r->file.view();
        c->view.bytes.assign(r->file.record(), r->file.record() + r->file.length());
        c->view.counts = view.counts;
        c->view.shift = view.shift;
        c->view.segment = view.segment;
        c->view.number = view.number;
    }
    *out = c;
    return S_OK;
}

const void* const kReaderTable[] = {
    reinterpret_cast<const void*>(&readerQuery),   reinterpret_cast<const void*>(&readerAddRef),
    reinterpret_cast<const void*>(&readerRelease), reinterpret_cast<const void*>(&notImplemented),
    reinterpret_cast<const void*>(&notImplemented), reinterpret_cast<const void*>(&notImplemented),
    reinterpret_cast<const void*>(&notImplemented), reinterpret_cast<const void*>(&readerOpen),
    reinterpret_cast<const void*>(&readerClose),   reinterpret_cast<const void*>(&notImplemented),
    reinterpret_cast<const void*>(&notImplemented), reinterpret_cast<const void*>(&readerNext),
    reinterpret_cast<const void*>(&notImplemented), reinterpret_cast<const void*>(&notImplemented),
    reinterpret_cast<const void*>(&notImplemented), reinterpret_cast<const void*>(&notImplemented),
    reinterpret_cast<const void*>(&notImplemented), reinterpret_cast<const void*>(&notImplemented),
    reinterpret_cast<const void*>(&notImplemented), reinterpret_cast<const void*>(&notImplemented),
    reinterpret_cast<const void*>(&notImplemented), reinterpret_cast<const void*>(&readerFields),
};

HRESULT readerQuery(void* self, const GUID* iid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!iid)
        return E_POINTER;
    if (sameGuid(*iid, kErrorTextInterface))
        return queryErrorText(static_cast<Reader*>(self), out);
    if (!sameGuid(*iid, kReaderInterface) && !sameGuid(*iid, kUnknownInterface) &&
        !sameGuid(*iid, kDispatchInterface))
        return E_NOINTERFACE;
    readerAddRef(self);
    *out = self;
    return S_OK;
}

// ---- Collection ----

HRESULT plainQuery(void* self, const GUID* iid, void** out);
uint32_t collectionAddRef(void* self)
{
    return uint32_t(++static_cast<Collection*>(self)->references);
}
uint32_t collectionRelease(void* self)
{
    Collection* c = static_cast<Collection*>(self);
    const long left = --c->references;
    if (left == 0) {
        Reader* owner = c->owner;
        owner->spareCollections.push_back(c);
        owner->countChildren(-1);
        readerRelease(owner);
    }
    return uint32_t(left);
}

// Slot 7: the number of fields.
HRESULT collectionCount(void* self, int32_t* out)
{
    if (!out)
        return E_POINTER;
    *out = int32_t(static_cast<Collection*>(self)->owner->layout.fields.size());
    return S_OK;
}

// Slot 8: the field of a 0-based number.
HRESULT collectionItem(void* self, VARIANT index, void** out)
{
    Collection* c = static_cast<Collection*>(self);
    if (!out)
        return E_POINTER;
    *out = nullptr;
    int64_t i;
    switch (index.vt) {
    case VT_I4:
    case VT_INT:
        i = index.lVal;
        break;
    case VT_UI4:
    case VT_UINT:
        i = index.ulVal;
        break;
    case VT_I2:
        i = index.iVal;
        break;
    case VT_UI2:
        i = index.uiVal;
        break;
    case VT_I8:
        i = index.llVal;
        break;
    default:
        return DISP_E_TYPEMISMATCH;
    }
    if (i < 0 || uint64_t(i) >= c->owner->layout.fields.size())
        return DISP_E_BADINDEX;
    Field* f = c->owner->makeField(c, uint32_t(i));
    if (!f)
        return E_OUTOFMEMORY;
    *out = f;
    return S_OK;
}

const void* const kCollectionTable[] = {
    reinterpret_cast<const void*>(&plainQuery),       reinterpret_cast<const void*>(&collectionAddRef),
    reinterpret_cast<const void*>(&collectionRelease), reinterpret_cast<const void*>(&notImplemented),
    reinterpret_cast<const void*>(&notImplemented),   reinterpret_cast<const void*>(&notImplemented),
    reinterpret_cast<const void*>(&notImplemented),   reinterpret_cast<const void*>(&collectionCount),
    reinterpret_cast<const void*>(&collectionItem),
};

// ---- Field ----

uint32_t fieldAddRef(void* self)
{
    return uint32_t(++static_cast<Field*>(self)->references);
}
uint32_t fieldRelease(void* self)
{
    Field* f = static_cast<Field*>(self);
    const long left = --f->references;
    if (left == 0) {
        Collection* owner = f->owner;
        owner->owner->spareFields.push_back(f);
        owner->owner->countChildren(-1);
        collectionRelease(owner);
    }
    return uint32_t(left);
}

// Slot 7: the field's name.
HRESULT fieldName(void* self, BSTR* out)
{
    Field* f = static_cast<Field*>(self);
    if (!out)
        return E_POINTER;
    *out = nullptr;
    // A field kept across a new open may name a column the layout has no more.
    if (f->index >= f->owner->owner->layout.fields.size())
        return E_UNEXPECTED;
    const std::string& name = f->owner->owner->layout.fields[f->index].name;
    *out = stringFromLatin1(name.data(), name.size());
    return *out ? S_OK : E_OUTOFMEMORY;
}

// Slot 9: the field's value in the record, as text (VT_BSTR).
HRESULT fieldValue(void* self, VARIANT* out)
{
    Field* f = static_cast<Field*>(self);
    if (!out)
        return E_POINTER;
    std::memset(out, 0, sizeof *out);
    Collection* c = f->owner;
    Reader* r = c->owner;
    if (c->layoutOnly)
        return r->fail(COBOL_E_NORECORD, "the layout holds no values");
    if (f->index >= r->layout.fields.size())
        return E_UNEXPECTED;
    BSTR s;
    HRESULT hr = recordValue(r->layout, r->options, c->view, f->index, &s, &r->error);
    if (hr == COBOL_E_BADDATA && r->options.badData == BadData::Null) {
        r->badData.note(c->view.number, f->index, r->error);
        r->error.clear();
        s = allocString(0);
        hr = s ? S_OK : E_OUTOFMEMORY;
    }
    if (hr != S_OK)
        return hr;
    out->vt = VT_BSTR;
    out->bstrVal = s;
    return S_OK;
}

const void* const kFieldTable[] = {
    reinterpret_cast<const void*>(&plainQuery),     reinterpret_cast<const void*>(&fieldAddRef),
    reinterpret_cast<const void*>(&fieldRelease),   reinterpret_cast<const void*>(&notImplemented),
    reinterpret_cast<const void*>(&notImplemented), reinterpret_cast<const void*>(&notImplemented),
    reinterpret_cast<const void*>(&notImplemented), reinterpret_cast<const void*>(&fieldName),
    reinterpret_cast<const void*>(&notImplemented), reinterpret_cast<const void*>(&fieldValue),
};

// Collections and fields answer for IUnknown and the dispatch interface.
HRESULT plainQuery(void* self, const GUID* iid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!iid)
        return E_POINTER;
    if (!sameGuid(*iid, kUnknownInterface) && !sameGuid(*iid, kDispatchInterface))
        return E_NOINTERFACE;
    // Slot 1 of the object's own table.
    reinterpret_cast<uint32_t (*)(void*)>(const_cast<void*>((*static_cast<const void* const* const*>(self))[1]))(
        self);
    *out = self;
    return S_OK;
}

// ---- Class factory ----

HRESULT factoryQuery(void* self, const GUID* iid, void** out);
uint32_t factoryAddRef(void* self)
{
    return uint32_t(++static_cast<ClassFactory*>(self)->references);
}
uint32_t factoryRelease(void* self)
{
    ClassFactory* f = static_cast<ClassFactory*>(self);
    const long left = --f->references;
    if (left == 0) {
        delete f;
        --liveObjects;
    }
    return uint32_t(left);
}

// Slot 3: a new reader.
HRESULT factoryCreate(void* self, void* outer, const GUID* iid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (outer)
        return CLASS_E_NOAGGREGATION;
    Reader* r = newReader();
    if (!r)
        return E_OUTOFMEMORY;
    const HRESULT hr = readerQuery(r, iid, out);
    readerRelease(r);
    return hr;
}

HRESULT factoryLock(void*, int32_t) { return S_OK; }

const void* const kFactoryTable[] = {
    reinterpret_cast<const void*>(&factoryQuery), reinterpret_cast<const void*>(&factoryAddRef),
    reinterpret_cast<const void*>(&factoryRelease), reinterpret_cast<const void*>(&factoryCreate),
    reinterpret_cast<const void*>(&factoryLock),
};

HRESULT factoryQuery(void* self, const GUID* iid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!iid)
        return E_POINTER;
    if (!sameGuid(*iid, kClassFactoryInterface) && !sameGuid(*iid, kUnknownInterface))
        return E_NOINTERFACE;
    factoryAddRef(self);
    *out = self;
    return S_OK;
}

} // namespace

// Readers alive, whose collections and fields count as live objects too.
std::mutex readersLock;
std::set<const Reader*> readers;

Reader::Reader() : table(kReaderTable)
{
    ++liveObjects;
    std::lock_guard<std::mutex> lock(readersLock);
    readers.insert(this);
}

long liveObjectCount()
{
    std::lock_guard<std::mutex> lock(readersLock);
    long n = liveObjects.load();
    for (const Reader* r : readers)
        n += r->children.load(std::memory_order_relaxed);
    return n;
}

Reader::~Reader()
{
    {
        std::lock_guard<std::mutex> lock(readersLock);
        readers.erase(this);
    }
    for (Collection* c : spareCollections)
        delete c;
    for (Field* f : spareFields)
        delete f;
    --liveObjects;
}

Collection* Reader::makeCollection(bool layoutOnly)
{
    Collection* c;
    if (!spareCollections.empty()) {
        c = spareCollections.back();
        spareCollections.pop_back();
        c->references = 1;
    } else {
        c = new (std::nothrow) Collection{kCollectionTable, 1, this, true, {}};
        if (!c)
            return nullptr;
    }
    c->layoutOnly = layoutOnly;
    countChildren(1);
    readerAddRef(this);
    return c;
}

Field* Reader::makeField(Collection* owner, uint32_t index)
{
    Field* f;
    if (!spareFields.empty()) {
        f = spareFields.back();
        spareFields.pop_back();
    } else {
        f = new (std::nothrow) Field{kFieldTable, 1, owner, index};
        if (!f)
            return nullptr;
    }
    f->references = 1;
    f->owner = owner;
    f->index = index;
    countChildren(1);
    collectionAddRef(owner);
    return f;
}

Reader* newReader() { return new (std::nothrow) Reader(); }

ClassFactory* newClassFactory()
{
    ClassFactory* f = new (std::nothrow) ClassFactory{kFactoryTable, 1};
    if (f)
        ++liveObjects;
    return f;
}

} // namespace cobolaccess

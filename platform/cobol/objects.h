// The component's objects: the reader, its field collections and fields, and
// the class factory that makes readers. Each starts with its function table.
#pragma once

#include "bad_data_log.h"
#include "com_abi.h"
#include "layout.h"
#include "record_file.h"

#include <atomic>
#include <string>
#include <vector>

namespace cobolaccess {

// Readers and factories alive (created and not yet released to zero
// references); liveObjectCount() adds the readers' collections and fields.
extern std::atomic<long> liveObjects;
long liveObjectCount();

struct Collection;
struct Field;

struct Reader {
    const void* const* table;
    long references = 1;
    bool isOpen = false;
    FddOptions options;
    Layout layout;
    RecordFile file;
    bool haveRecord = false;
    std::string error;
    BadDataLog badData; // what bad-data = null or skip read so
    std::vector<std::string> warnings; // the copybook's, not yet taken (slot 4 of the error text)
    // Released collections and fields, kept for reuse.
    std::vector<Collection*> spareCollections;
    std::vector<Field*> spareFields;
    // Collections and fields alive: counted by the reader's thread alone, so
    // without a locked instruction per field.
    std::atomic<long> children{0};
    void countChildren(long n) { children.store(children.load(std::memory_order_relaxed) + n, std::memory_order_relaxed); }

    Reader();
    ~Reader();
    HRESULT fail(HRESULT code, const std::string& text)
    {
        error = text;
        return code;
    }
    Collection* makeCollection(bool layoutOnly);
    Field* makeField(Collection* owner, uint32_t index);
};

struct Collection {
    const void* const* table;
    long references = 1;
    Reader* owner;
    bool layoutOnly = true;
    RecordView view; // the record it holds
};

struct Field {
    const void* const* table;
    long references = 1;
    Collection* owner;
    uint32_t index;
};

struct ClassFactory {
    const void* const* table;
    long references = 1;
};

Reader* newReader();
ClassFactory* newClassFactory();

} // namespace cobolaccess

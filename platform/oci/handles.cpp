// Handle registry and ownership: allocation, lookup and freeing of the
// stand-in's handles.
#include "handles.h"

#include <sqlite3.h>

#include <algorithm>
#include <mutex>
#include <unordered_map>

namespace ocistandin {

namespace {

std::mutex& registryMutex()
{
    static std::mutex m;
    return m;
}

std::unordered_map<const void*, Handle*>& registry()
{
    static std::unordered_map<const void*, Handle*> r;
    return r;
}

// Removes h and what it owns from the registry (lock held) and collects them.
void unlink(Handle* h, std::vector<Handle*>& doomed)
{
    if (registry().erase(h) == 0)
        return;
    doomed.push_back(h);
    if (h->type == OCI_HTYPE_ENV) {
        auto* env = static_cast<Env*>(h);
        std::vector<Handle*> kids(env->children.begin(), env->children.end());
        env->children.clear();
        for (Handle* k : kids)
            if (k->type != OCI_HTYPE_BIND && k->type != OCI_HTYPE_DEFINE && k->type != OCI_DTYPE_PARAM)
                unlink(k, doomed);
        return;
    }
    if (h->env != h)
        h->env->children.erase(h);
    if (h->type == OCI_HTYPE_STMT) {
        auto* s = static_cast<Stmt*>(h);
        for (auto& b : s->binds)
            unlink(b.second, doomed);
        for (auto& d : s->defines)
            unlink(d.second, doomed);
        for (Param* p : s->params)
            unlink(p, doomed);
        s->binds.clear();
        s->defines.clear();
        s->params.clear();
    } else if (h->type == OCI_DTYPE_PARAM) {
        auto* p = static_cast<Param*>(h);
        if (registry().count(p->stmt))
            p->stmt->params.erase(p);
    }
}

} // namespace

Database::~Database()
{
    if (db) {
        if (!sqlite3_get_autocommit(db))
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close_v2(db);
    }
}

void registerHandle(Handle* h)
{
    std::lock_guard<std::mutex> lock(registryMutex());
    registry()[h] = h;
    if (h->env != h)
        h->env->children.insert(h);
}

void freeHandle(Handle* h)
{
    std::vector<Handle*> doomed;
    {
        std::lock_guard<std::mutex> lock(registryMutex());
        unlink(h, doomed);
    }
    // Statements before the rest, so their compiled statements go before
    // the database that made them.
    std::stable_partition(doomed.begin(), doomed.end(), [](Handle* d) { return d->type == OCI_HTYPE_STMT; });
    for (Handle* d : doomed)
        delete d;
}

Handle* findHandle(const void* p, ub4 type)
{
    if (!p)
        return nullptr;
    std::lock_guard<std::mutex> lock(registryMutex());
    auto it = registry().find(p);
    if (it == registry().end() || it->second->type != type)
        return nullptr;
    return it->second;
}

long liveHandles()
{
    std::lock_guard<std::mutex> lock(registryMutex());
    return static_cast<long>(registry().size());
}

} // namespace ocistandin

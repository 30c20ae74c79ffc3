// The library's exports: the class object for the reader class, and the count
// of live objects for tests that look for leaks.
#include "objects.h"

using namespace cobolaccess;

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(const GUID* clsid, const GUID* iid,
                                                                            void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!clsid || !iid)
        return E_POINTER;
    if (!sameGuid(*clsid, kReaderClass))
        return CLASS_E_CLASSNOTAVAILABLE;
    if (!sameGuid(*iid, kClassFactoryInterface) && !sameGuid(*iid, kUnknownInterface))
        return E_NOINTERFACE;
    ClassFactory* factory = newClassFactory();
    if (!factory)
        return E_OUTOFMEMORY;
    *out = factory;
    return S_OK;
}

extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow()
{
    return liveObjectCount() == 0 ? S_OK : S_FALSE;
}

extern "C" __attribute__((visibility("default"))) long CobolAccessLiveObjects()
{
    return liveObjectCount();
}

// Apartments are counted per thread; objects are made through the class
// factory (IClassFactory: slot 3 CreateInstance) of the component's library.
#include "com_runtime.h"

#include "component_library.h"

#include <QCoreApplication>
#include <QDir>

namespace {

// Creates component objects for the calling thread and keeps that thread's apartment state.
// CoCreateInstance turns the class identifier into a file name through componentLibraryPath, gets
// the library's entry from loadClassObjectEntry, asks it for a class factory and has the factory
// make the object. The thread must have opened a level with CoInitializeEx first, and each
// successful open, S_FALSE included, needs its own OleUninitialize. Level count, model and error
// text are thread-local, so they need no lock.
const IID kClassFactoryInterface = {0x00000001, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

thread_local int apartmentLevels = 0;
thread_local uint32_t apartmentModel = 0;
thread_local QString createError;

} // namespace

HRESULT CoInitializeEx(void* reserved, uint32_t model)
{
    // The model is compared whole, so a further flag combined with it is refused too.
    if (reserved || (model != COINIT_APARTMENTTHREADED && model != COINIT_MULTITHREADED))
        return E_INVALIDARG;
    // A refused call leaves the count alone, so its caller must not close a level for it.
    if (apartmentLevels > 0 && apartmentModel != model)
        return RPC_E_CHANGED_MODE;
    apartmentModel = model;
    // The old count decides: 0 gives S_OK and becomes 1, 1 gives S_FALSE and becomes 2.
    return apartmentLevels++ == 0 ? S_OK : S_FALSE;
}

void OleUninitialize()
{
    if (apartmentLevels > 0)
        --apartmentLevels;
}

QString lastCreateError() { return createError; }

QString componentLibraryPath(const CLSID& clsid)
{
    // Each arg fills the lowest-numbered marker left, so the calls must keep the order of the
    // fields. The widths keep leading zeros: a data2 of 0x1A becomes 001A.
    const QString id = QStringLiteral("%1-%2-%3-%4%5-%6%7%8%9%10%11")
                           .arg(clsid.data1, 8, 16, QLatin1Char('0'))
                           .arg(clsid.data2, 4, 16, QLatin1Char('0'))
                           .arg(clsid.data3, 4, 16, QLatin1Char('0'))
                           .arg(clsid.data4[0], 2, 16, QLatin1Char('0'))
                           .arg(clsid.data4[1], 2, 16, QLatin1Char('0'))
                           .arg(clsid.data4[2], 2, 16, QLatin1Char('0'))
                           .arg(clsid.data4[3], 2, 16, QLatin1Char('0'))
                           .arg(clsid.data4[4], 2, 16, QLatin1Char('0'))
                           .arg(clsid.data4[5], 2, 16, QLatin1Char('0'))
                           .arg(clsid.data4[6], 2, 16, QLatin1Char('0'))
                           .arg(clsid.data4[7], 2, 16, QLatin1Char('0'))
                           .toUpper();
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../cobol/") + id +
                           QStringLiteral(".so"));
}

HRESULT CoCreateInstance(const CLSID& clsid, void* outer, uint32_t context, const IID& iid, void** out)
{
    // Cleared before the first return, so that no call reports the reason of an earlier one.
    createError.clear();
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (apartmentLevels == 0)
        return CO_E_NOTINITIALIZED;
    if (outer)
        return CLASS_E_NOAGGREGATION;
    // Components are libraries loaded into this process.
    if (!(context & (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER)))
        return REGDB_E_CLASSNOTREG;
    ClassObjectEntry entry = loadClassObjectEntry(componentLibraryPath(clsid), &createError);
    if (!entry)
        return REGDB_E_CLASSNOTREG;
    void* factory = nullptr;
    HRESULT hr = entry(&clsid, &kClassFactoryInterface, &factory);
    if (FAILED(hr) || !factory) {
        createError = QStringLiteral("the component has no class factory for this class");
        return FAILED(hr) ? hr : CO_E_ERRORINDLL;
    }
    // Slots 0 to 2 are the three common operations. The factory is released whether or not it made
    // the object.
    hr = callSlot<HRESULT>(factory, 3, static_cast<void*>(nullptr), &iid, out);
    Release(factory);
    if (SUCCEEDED(hr) && !*out)
        hr = E_FAIL;
    return hr;
}

bool guidFromString(const char* text, GUID* out)
{
    // {8-4-4-4-12}
    static const int kGroups[] = {8, 4, 4, 4, 12};
    if (!text || text[0] != '{')
        return false;
    const char* p = text + 1;
    uint8_t bytes[16];
    int n = 0;
    for (int g = 0; g < 5; ++g) {
        for (int k = 0; k < kGroups[g]; k += 2) {
            int v = 0;
            for (int h = 0; h < 2; ++h) {
                // The terminator is no hex digit either, so a text that is too short ends here
                // before anything beyond it is read.
                const char c = *p++;
                const int d = c >= '0' && c <= '9' ? c - '0'
                              : c >= 'a' && c <= 'f' ? c - 'a' + 10
                              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                     : -1;
                if (d < 0)
                    return false;
                v = v * 16 + d;
            }
            bytes[n++] = uint8_t(v);
        }
        if (*p++ != (g == 4 ? '}' : '-'))
            return false;
    }
    if (*p)
        return false;
    // The bytes stand in written order, high byte first, so shifting gives the same fields on any
    // machine. *out is untouched until the whole text has passed.
    out->data1 = uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
    out->data2 = uint16_t(bytes[4] << 8 | bytes[5]);
    out->data3 = uint16_t(bytes[6] << 8 | bytes[7]);
    for (int i = 0; i < 8; ++i)
        out->data4[i] = bytes[8 + i];
    return true;
}

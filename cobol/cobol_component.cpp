#include "cobol_component.h"

#include "com/com_ptr.h"
#include "com/com_runtime.h"

namespace cobolcomponent {

namespace {

// The text slot of the reader's interface iid gives, or empty.
QString textOf(void* reader, const IID& iid, int slot)
{
    ComPtr object;
    if (!reader || QueryInterface(reader, iid, object.put()) != S_OK || !object)
        return QString();
    BSTR s = nullptr;
    const HRESULT got = callSlot<HRESULT>(object.get(), slot, &s);
    object.reset();
    QString text;
    if (got == S_OK && s)
        text = QString(reinterpret_cast<const QChar*>(s), int(SysStringLen(s)));
    SysFreeString(s);
    return text;
}

} // namespace

QString readerErrorText(void* reader)
{
    return textOf(reader, kErrorTextInterface, kErrorTextSlot);
}

QString readerWarnings(void* reader)
{
    return textOf(reader, kWarningTextInterface, kWarningTextSlot);
}

} // namespace cobolcomponent

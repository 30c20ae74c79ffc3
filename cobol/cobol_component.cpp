#include "cobol_component.h"

#include "com/com_runtime.h"

namespace cobolcomponent {

QString readerErrorText(void* reader)
{
    void* errorText = nullptr;
    if (!reader || QueryInterface(reader, kErrorTextInterface, &errorText) != S_OK || !errorText)
        return QString();
    BSTR s = nullptr;
    const HRESULT got = callSlot<HRESULT>(errorText, kErrorTextSlot, &s);
    Release(errorText);
    QString text;
    if (got == S_OK && s)
        text = QString(reinterpret_cast<const QChar*>(s), int(SysStringLen(s)));
    SysFreeString(s);
    return text;
}

} // namespace cobolcomponent

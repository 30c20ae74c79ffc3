/*
 * Asks a reader object for the text of its last failure through a separate interface, and yields
 * an empty string when the reader, the interface or the text is absent.
 */
#include "cobol_component.h"

#include "com/com_ptr.h"
#include "com/com_runtime.h"

namespace cobolcomponent {

QString readerErrorText(void* reader)
{
    ComPtr errorText;
    if (!reader || QueryInterface(reader, kErrorTextInterface, errorText.put()) != S_OK || !errorText)
        return QString();
    BSTR s = nullptr;
    const HRESULT got = callSlot<HRESULT>(errorText.get(), kErrorTextSlot, &s);
    errorText.reset();
    QString text;
    if (got == S_OK && s)
        text = QString(reinterpret_cast<const QChar*>(s), int(SysStringLen(s)));
    SysFreeString(s);
    return text;
}

} // namespace cobolcomponent

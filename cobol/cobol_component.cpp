#include "cobol_component.h"

#include "com/com_ptr.h"
#include "com/com_runtime.h"
#include "com/owned_bstr.h"

namespace cobolcomponent {

QString readerErrorText(void* reader)
{
    ComPtr errorText;
    if (!reader || QueryInterface(reader, kErrorTextInterface, errorText.put()) != S_OK || !errorText)
        return QString();
    OwnedBstr s;
    const HRESULT got = callSlot<HRESULT>(errorText.get(), kErrorTextSlot, s.put());
    return got == S_OK ? s.text() : QString();
}

} // namespace cobolcomponent

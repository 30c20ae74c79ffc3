// The reader's warnings interface (kWarningTextInterface): a small object
// that keeps its reader alive and hands over what the reader read by a looser
// rule than the standard's (a copybook whose entries start in column 7, ...).
// Slots: 0 to 2 IUnknown, 3 take (out BSTR: the warnings not taken yet, one
// a line; empty when none).
#pragma once

#include "objects.h"

namespace cobolaccess {

// QueryInterface of the reader for kWarningTextInterface.
HRESULT queryWarningText(Reader* reader, void** out);

} // namespace cobolaccess

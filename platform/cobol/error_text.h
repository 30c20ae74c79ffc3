// The reader's error-text interface (kErrorTextInterface): a small object
// that keeps its reader alive and gives the text of the reader's last failure.
// Slots: 0 to 2 IUnknown, 3 text (out BSTR), 4 warnings (out BSTR): what
// the reader read in place of bad data since the last call, a line each;
// S_FALSE and null when there is nothing new; 5 record number (out uint64):
// the data file's number of the current record, S_FALSE when none is.
#pragma once

#include "objects.h"

namespace cobolaccess {

// QueryInterface of the reader for kErrorTextInterface.
HRESULT queryErrorText(Reader* reader, void** out);

} // namespace cobolaccess

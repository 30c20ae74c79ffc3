// The COBOL data-access component as the reader calls it: its identifiers, the
// slots of its objects and the result codes it reports data errors with.
#pragma once

#include "com/com_types.h"

namespace cobolcomponent {

// {23226DE6-C3FA-11D5-84D5-10C204000000} and {23226DE5-C3FA-11D5-84D5-10C204000000}.
constexpr CLSID kReaderClass = {0x23226DE6, 0xC3FA, 0x11D5, {0x84, 0xD5, 0x10, 0xC2, 0x04, 0x00, 0x00, 0x00}};
constexpr IID kReaderInterface = {0x23226DE5, 0xC3FA, 0x11D5, {0x84, 0xD5, 0x10, 0xC2, 0x04, 0x00, 0x00, 0x00}};
// In-process server, in-process handler, local server and remote server.
constexpr uint32_t kClassContext = 23;

// Reader slots.
constexpr int kOpen = 7;        // (BSTR path, int32 0, int32 1)
constexpr int kClose = 8;       // ()
constexpr int kNextRecord = 11; // (): S_OK while a record is current
constexpr int kFields = 21;     // (out object)
constexpr int kErrorText = 22;  // (out BSTR): why the last call failed
// Field collection slots.
constexpr int kCount = 7; // (out int32)
constexpr int kItem = 8;  // (VARIANT index by value, out object)
// Field slots.
constexpr int kName = 7;  // (out BSTR)
constexpr int kValue = 9; // (out VARIANT)

// The component's result for record bytes that hold no valid value.
constexpr HRESULT kBadData = HRESULT(0x80040204u);

} // namespace cobolcomponent

// The COBOL data-access component as the reader calls it: its identifiers, the
// slots of its objects and the result codes it reports data errors with.
#pragma once

#include "com/com_types.h"

#include <QString>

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
// {5B0F7E21-3C94-4D1A-8E6B-2F47A9C1D803}: an interface of our component's own
// for the text of the reader's last failure, asked for with QueryInterface,
// so that a component without it is never called outside its table.
constexpr IID kErrorTextInterface = {0x5B0F7E21, 0x3C94, 0x4D1A, {0x8E, 0x6B, 0x2F, 0x47, 0xA9, 0xC1, 0xD8, 0x03}};
constexpr int kErrorTextSlot = 3; // (out BSTR)
// {9C4E2B17-6A35-4F08-B1D2-7E5A3C8F6014}: likewise, the reader's warnings.
constexpr IID kWarningTextInterface = {0x9C4E2B17, 0x6A35, 0x4F08, {0xB1, 0xD2, 0x7E, 0x5A, 0x3C, 0x8F, 0x60, 0x14}};
constexpr int kWarningTextSlot = 3; // (out BSTR): the warnings not taken yet, one a line
// Field collection slots.
constexpr int kCount = 7; // (out int32)
constexpr int kItem = 8;  // (VARIANT index by value, out object)
// Field slots.
constexpr int kName = 7;  // (out BSTR)
constexpr int kValue = 9; // (out VARIANT)

// The component's result for record bytes that hold no valid value.
constexpr HRESULT kBadData = HRESULT(0x80040204u);

// Why the reader's last call failed, or empty when its component has no
// error-text interface or says nothing.
QString readerErrorText(void* reader);

// The reader's warnings not taken yet, one a line, or empty when its
// component has no warnings interface or nothing to say.
QString readerWarnings(void* reader);

} // namespace cobolcomponent

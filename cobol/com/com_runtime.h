// The component runtime: apartments, object creation by class identifier,
// BSTR strings and VARIANT clean-up. A component for class {X} is the shared
// library "X.so" (the identifier in upper case without braces) in the folder
// "cobol" beside the application folder; it exports DllGetClassObject.
// Functions returning bool return true when they worked.
#pragma once

#include "com_types.h"

#include <QString>

// Per thread: the first call opens the apartment (S_OK), later ones with the
// same model count up (S_FALSE); another model gives RPC_E_CHANGED_MODE.
HRESULT CoInitializeEx(void* reserved, uint32_t model);
// Closes one level of the thread's apartment.
void OleUninitialize();
// The object of class clsid with interface iid, made by its component's class
// factory. The thread must have called CoInitializeEx; outer must be null.
HRESULT CoCreateInstance(const CLSID& clsid, void* outer, uint32_t context, const IID& iid, void** out);

// A new string of length units, filled from text when not null.
BSTR SysAllocStringLen(const OLECHAR* text, uint32_t length);
uint32_t SysStringLen(BSTR s);
void SysFreeString(BSTR s);
// Frees what a VARIANT holds (strings, object references) and empties it.
HRESULT VariantClear(VARIANT* v);

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" to a GUID; false when malformed.
bool guidFromString(const char* text, GUID* out);
// The library file that holds the component of a class.
QString componentLibraryPath(const CLSID& clsid);
// Why the last CoCreateInstance of this thread failed, if it said more than
// its result code.
QString lastCreateError();

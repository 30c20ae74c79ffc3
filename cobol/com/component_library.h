// Loading a component library by path and finding its class-object entry.
#pragma once

#include "com_types.h"

#include <QString>

typedef HRESULT (*ClassObjectEntry)(const CLSID* clsid, const IID* iid, void** out);

// DllGetClassObject of the library at path, loaded once for the process and
// kept; null with the reason in *error.
ClassObjectEntry loadClassObjectEntry(const QString& path, QString* error);

// Loading a client library by path and finding its entry points by name.
#pragma once

#include <QString>

// Handle of the loaded library, or null with the system's reason in *error.
void* openDynamicLibrary(const QString& path, QString* error);
// The entry point, or null.
void* findDynamicSymbol(void* library, const char* name);
void closeDynamicLibrary(void* library);

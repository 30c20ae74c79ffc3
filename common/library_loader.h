// Loading a client library by path and finding its entry points by name.
#pragma once

#include <QString>

// Handle of the loaded library, or null with the system's reason in *error.
void* openLibrary(const QString& path, QString* error);
// The entry point, or null.
void* findLibrarySymbol(void* library, const char* name);
void closeLibrary(void* library);

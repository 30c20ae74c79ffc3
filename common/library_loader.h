// Loading a client library by path and finding its entry points by name.
#pragma once

#include <QString>

#include <initializer_list>

// Handle of the loaded library, or null with the system's reason in *error.
void* openLibrary(const QString& path, QString* error);
// The entry point, or null.
void* findLibrarySymbol(void* library, const char* name);
void closeLibrary(void* library);

// Whether the file at path is a library that loads and has every one of the
// entry points named: the test a loader makes, for probes that must agree
// with it. The library is closed again.
bool libraryHasEntries(const QString& path, std::initializer_list<const char*> names);

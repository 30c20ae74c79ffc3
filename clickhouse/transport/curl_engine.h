// libcurl, loaded at run time: the table of the entry points the reader uses.
// The library is loaded once per table and never unloaded. Functions
// returning bool return true when they worked.
#pragma once

#include <curl/curl.h>

#include <QString>

struct CurlEngine {
    CURL* (*curl_easy_init)() = nullptr; // null: not loaded
    CURLcode (*curl_easy_setopt)(CURL*, CURLoption, ...) = nullptr;
    CURLcode (*curl_easy_perform)(CURL*) = nullptr;
    void (*curl_easy_cleanup)(CURL*) = nullptr;
    curl_slist* (*curl_slist_append)(curl_slist*, const char*) = nullptr;
    void (*curl_slist_free_all)(curl_slist*) = nullptr;

    // Whether every entry point besides curl_easy_init was found too.
    bool complete() const
    {
        return curl_easy_setopt && curl_easy_perform && curl_easy_cleanup && curl_slist_append && curl_slist_free_all;
    }
};

// The table the actions share.
CurlEngine& processCurlEngine();

// File name of the library in its folder.
QString curlLibraryName();

// Loads libcurl from folder (empty: the application folder) into the table,
// unless it is loaded already. True when the table is loaded (now or earlier).
[[nodiscard]] bool openCurlEngine(CurlEngine& engine, const QString& folder = QString());

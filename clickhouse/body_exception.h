// Server errors that arrive inside a response body: once the server has sent
// its status line and rows, an error can only be appended to the body.
// Older servers append "Code: N, e.displayText() = DB::Exception: ...",
// current ones "Code: N. DB::Exception: ...", or, when the response names an
// exception tag, a block opened by "__exception__" and the tag and closed by
// a line "<length> <tag>__exception__".
#pragma once

#include <QByteArray>

// Whether the line (without its line feed) is the start of an appended error.
bool looksLikeServerException(const char* begin, const char* end);

// Where the opening marker of a tagged error starts in the line, or null.
const char* findExceptionMarker(const char* begin, const char* end, const QByteArray& tag);

// The message of a tagged error: the text after the opening marker, without
// the closing line.
QByteArray taggedExceptionMessage(const QByteArray& afterMarker, const QByteArray& tag);

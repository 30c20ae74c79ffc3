// Percent-encoding of a text for a URL query.
#pragma once

#include <QString>

// The UTF-8 bytes of text, each byte other than an ASCII letter, digit, "-",
// ".", "_" or "~" written as "%" and two uppercase hexadecimal digits.
QString urlEncode(const QString& text);

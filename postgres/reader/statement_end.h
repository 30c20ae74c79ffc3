// Where the text of one SQL statement ends: after its last token, so that
// closing semicolons, blanks and comments (which would also end or comment
// out a statement wrapped around it) can be left out. Strings, quoted names,
// dollar-quoted bodies and comments are read as the server's lexer reads
// them.
#pragma once

#include <QByteArray>

// The length of sql up to the end of its last token; the whole length when a
// string, quoted name or comment is not closed (the server then says why).
int statementEnd(const QByteArray& sql);

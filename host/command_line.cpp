/*
 * Splits a command line in one pass, with the open quote and inArgument as its only state between
 * characters.
 */
#include "command_line.h"

namespace {

bool isSeparator(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n')
        || c == QLatin1Char('\r');
}

} // namespace

QStringList commandLineToSL(const QString& commandLine)
{
    QStringList arguments;
    QString current;
    bool inArgument = false; // a quote pair alone makes an (empty) argument
    QChar quote;             // the open quote, or null outside quotes
    const int n = commandLine.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = commandLine.at(i);
        // Tested before the backslash, which is why a backslash inside single quotes stays an
        // ordinary character.
        if (quote == QLatin1Char('\'')) {
            if (c == quote)
                quote = QChar();
            else
                current += c;
            continue;
        }
        if (c == QLatin1Char('\\')) {
            inArgument = true;
            // A trailing backslash has nothing to escape: keep it.
            current += (i + 1 < n) ? commandLine.at(++i) : c;
            continue;
        }
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                current += c;
            continue;
        }
        if (isSeparator(c)) {
            // A run of blanks adds nothing, since only the first one finds an argument open.
            if (inArgument) {
                arguments.append(current);
                current.clear();
                inArgument = false;
            }
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
            inArgument = true;
        } else {
            current += c;
            inArgument = true;
        }
    }
    if (inArgument)
        arguments.append(current);
    return arguments;
}

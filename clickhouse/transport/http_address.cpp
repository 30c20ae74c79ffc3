/*
 * Accepts an address by its prefix alone, whatever the case of its letters, and otherwise words
 * the refusal, quoting at most the text up to the first colon.
 */
#include "http_address.h"

QString httpAddressProblem(const QString& url)
{
    const QString trimmed = url.trimmed();
    if (trimmed.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
        trimmed.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        return QString();
    const int colon = trimmed.indexOf(QLatin1Char(':'));
    const QString scheme = colon > 0 ? trimmed.left(colon + 1) : QString();
    bool plainScheme = !scheme.isEmpty();
    for (int i = 0; i + 1 < scheme.size() && plainScheme; ++i)
        plainScheme = scheme[i].isLetterOrNumber() || scheme[i] == QLatin1Char('+') || scheme[i] == QLatin1Char('-') ||
                      scheme[i] == QLatin1Char('.');
    if (plainScheme)
        return QStringLiteral("only http:// and https:// server addresses are allowed, not '%1'").arg(scheme);
    return QStringLiteral("the server address must start with http:// or https://");
}

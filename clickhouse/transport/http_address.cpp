#include "http_address.h"

namespace {

bool isSchemeChar(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
           (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('+') || c == QLatin1Char('-') ||
           c == QLatin1Char('.');
}

// Length of the scheme the address starts with ("ftp" in "ftp://x",
// "file" in "file:/x"), 0 when it has none. As for curl, a name and a colon
// are a scheme only when a slash follows: otherwise they are a host and its
// port ("localhost:8123") or a user and password ("default:@host:8123").
int schemeLength(const QString& address)
{
    if (address.isEmpty() || !address[0].isLetter() || address[0].unicode() > 127)
        return 0;
    int i = 1;
    while (i < address.size() && isSchemeChar(address[i]))
        ++i;
    if (i >= address.size() || address[i] != QLatin1Char(':'))
        return 0;
    const int after = i + 1;
    if (after == address.size() || address[after] != QLatin1Char('/'))
        return 0;
    return i;
}

bool startsWith(const QString& s, const char* prefix)
{
    return s.startsWith(QLatin1String(prefix), Qt::CaseInsensitive);
}

} // namespace

QString httpAddressProblem(const QString& url)
{
    const QString trimmed = url.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("the server address is empty");
    if (startsWith(trimmed, "http://") || startsWith(trimmed, "https://") || schemeLength(trimmed) == 0)
        return QString();
    return QStringLiteral("only http:// and https:// server addresses are allowed, not '%1'").arg(addressForLog(url));
}

QString httpAddress(const QString& url)
{
    const QString trimmed = url.trimmed();
    if (startsWith(trimmed, "http://") || startsWith(trimmed, "https://") || schemeLength(trimmed) != 0)
        return trimmed;
    return QStringLiteral("http://") + trimmed;
}

QString addressForLog(const QString& url)
{
    // The user part ends at the last '@' before the path.
    const int scheme = url.indexOf(QLatin1String("://"));
    const int hostStart = scheme >= 0 ? scheme + 3 : 0;
    int pathStart = hostStart;
    while (pathStart < url.size() && url[pathStart] != QLatin1Char('/') && url[pathStart] != QLatin1Char('?') &&
           url[pathStart] != QLatin1Char('#'))
        ++pathStart;
    const int at = url.lastIndexOf(QLatin1Char('@'), pathStart - 1);
    if (at < hostStart)
        return url;
    const int colon = url.indexOf(QLatin1Char(':'), hostStart);
    if (colon < 0 || colon > at)
        return url;
    return url.left(colon + 1) + QStringLiteral("***") + url.mid(at);
}

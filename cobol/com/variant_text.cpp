// Numbers in decimal, reals in their shortest exact form, currency with its
// four decimals, dates as "yyyy-MM-dd hh:mm:ss" (days since 1899-12-30),
// booleans as "true"/"false".
#include "variant_text.h"

#include "common/number_text.h"

#include <QDateTime>
#include <cmath>
#include <cstring>

namespace {

// Turns a VARIANT into text by its type tag: variantToText switches on vt and passes currency,
// reals and dates to helpers, while the other types are converted in place. The tag must match the
// union member that was filled, since it alone decides which one is read. A type without a case,
// or a date out of range, gives false and leaves *text as it was; variantTypeName can then supply
// words for a message. The VARIANT is only read, so whatever it holds still has to be freed by its
// owner.
QString currencyText(int64_t units)
{
    const bool negative = units < 0;
    // Subtracting as unsigned also works for the smallest int64_t, whose negation would overflow
    // as a signed value.
    const uint64_t magnitude = negative ? uint64_t(0) - uint64_t(units) : uint64_t(units);
    QString text = QString::number(magnitude / 10000);
    const uint64_t fraction = magnitude % 10000;
    if (fraction) {
        // Padding to four digits keeps the place value: 500 units become 0500 and then 0.05, and
        // 12050 units become 1.205. The loop ends because the fraction is not zero.
        QString digits = QStringLiteral("%1").arg(fraction, 4, 10, QLatin1Char('0'));
        while (digits.endsWith(QLatin1Char('0')))
            digits.chop(1);
        text += QLatin1Char('.') + digits;
    }
    return negative ? QLatin1Char('-') + text : text;
}

// The shortest text that reads back to the same double, as every connector
// writes numbers.
QString realText(double value)
{
    char digits[numbertext::kMaxNumberText];
    return QString::fromLatin1(digits, int(numbertext::formatNumber(value, digits) - digits));
}

bool dateText(double days, QString* text)
{
    if (!std::isfinite(days) || std::fabs(days) > 3e6)
        return false;
    // The fraction is the time of day, also for days before the epoch.
    const double whole = std::trunc(days);
    // For -1.25 the whole part is -1 and the day part 0.25, which gives 1899-12-29 06:00:00.
    const double dayPart = std::fabs(days - whole);
    qint64 seconds = qint64(std::llround(dayPart * 86400.0));
    // Rounding can reach a full 86400 seconds, as for a day part of 0.999999; the division then
    // moves the date on by one day and the remainder leaves 00:00:00.
    const QDate date = QDate(1899, 12, 30).addDays(qint64(whole) + seconds / 86400);
    seconds %= 86400;
    const QTime time = QTime(0, 0).addSecs(int(seconds));
    *text = date.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') + time.toString(QStringLiteral("hh:mm:ss"));
    return true;
}

} // namespace

bool variantToText(const VARIANT& v, QString* text)
{
    switch (v.vt) {
    case VT_EMPTY:
    case VT_NULL:
        *text = QString();
        return true;
    case VT_BSTR: {
        // The four bytes before the first character hold the length in bytes, so embedded zero
        // characters survive. A null string keeps the length 0.
        uint32_t bytes = 0;
        if (v.bstrVal)
            std::memcpy(&bytes, reinterpret_cast<const char*>(v.bstrVal) - 4, 4);
        *text = QString(reinterpret_cast<const QChar*>(v.bstrVal), int(bytes / 2));
        return true;
    }
    case VT_I1: *text = QString::number(v.cVal); return true;
    case VT_UI1: *text = QString::number(v.bVal); return true;
    case VT_I2: *text = QString::number(v.iVal); return true;
    case VT_UI2: *text = QString::number(v.uiVal); return true;
    case VT_I4:
    case VT_INT: *text = QString::number(v.lVal); return true;
    case VT_UI4:
    case VT_UINT: *text = QString::number(v.ulVal); return true;
    case VT_I8: *text = QString::number(qlonglong(v.llVal)); return true;
    case VT_UI8: *text = QString::number(qulonglong(v.ullVal)); return true;
    case VT_R4: *text = realText(double(v.fltVal)); return true;
    case VT_R8: *text = realText(v.dblVal); return true;
    case VT_BOOL: *text = v.boolVal ? QStringLiteral("true") : QStringLiteral("false"); return true;
    case VT_CY: *text = currencyText(v.cyVal); return true;
    case VT_DATE: return dateText(v.date, text);
    default:
        return false;
    }
}

QString variantTypeName(VARTYPE vt)
{
    // The mask drops VT_ARRAY and VT_BYREF, so 0x2009 is named like VT_DISPATCH, while the
    // fallback below prints the unmasked number.
    switch (vt & 0x0FFF) {
    case VT_DISPATCH: return QStringLiteral("an object");
    case VT_UNKNOWN: return QStringLiteral("an object");
    case VT_ERROR: return QStringLiteral("an error code");
    case VT_VARIANT: return QStringLiteral("a variant");
    case VT_DECIMAL: return QStringLiteral("a decimal");
    default: break;
    }
    return QStringLiteral("the VARIANT type %1").arg(vt);
}

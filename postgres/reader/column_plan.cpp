#include "column_plan.h"

#include "common/cells.h"

namespace {

ColumnPlan plan(int metaType, ValueDecoder decoder, char* nullCell)
{
    ColumnPlan p;
    p.metaType = metaType;
    p.decoder = decoder;
    p.nullCell = nullCell;
    return p;
}

ColumnPlan textPlan(ValueDecoder decoder)
{
    return plan(-1, decoder, cells::nullText());
}

ColumnPlan numberPlan(ValueDecoder decoder)
{
    return plan(cells::kNumberMeta, decoder, cells::nullNumber());
}

ColumnPlan integerPlan(ValueDecoder decoder)
{
    return plan(cells::kIntegerMeta, decoder, cells::nullInteger());
}

// A type the reader does not decode from its binary form.
ColumnPlan unknownPlan(bool serverText)
{
    ColumnPlan p = textPlan(pgdecode::alwaysNull);
    p.recognised = false;
    p.serverText = serverText;
    return p;
}

} // namespace

ColumnPlan planColumn(Oid type, const DecodeFlags& flags)
{
    using namespace pgdecode;
    const ValueDecoder text = flags.trim ? trimmedText : keptText;
    if (!flags.binary)
        return type == 16 ? integerPlan(boolText) : textPlan(text);

    switch (type) {
    case 16:
        return integerPlan(boolBinary);
    case 17:
        return textPlan(hex);
    case 18:
        return textPlan(utf8Text);
    case 19:
        return textPlan(name);
    case 20:
        return flags.numIsFloat ? numberPlan(int8Number) : textPlan(int8Text);
    case 790:
        return flags.moneyIsFloat ? numberPlan(int8Number) : textPlan(int8Text);
    case 21:
        return numberPlan(int2Number);
    case 23:
        return numberPlan(int4Number);
    case 24:
        return textPlan(alwaysNull);
    case 25:
    case 114:
    case 142:
    case 1042:
    case 1043:
        return textPlan(text);
    case 26:
    case 28:
    case 29:
        return integerPlan(uint4Integer);
    case 700:
        return numberPlan(float4Number);
    case 701:
        return numberPlan(float8Number);
    case 774:
        return textPlan(mac8);
    case 829:
        return textPlan(mac6);
    case 869:
        return textPlan(inet);
    case 1082:
        return textPlan(date);
    case 1083:
        return textPlan(time);
    case 1114:
        return textPlan(timestampUtc);
    case 1184:
    case 1296:
        return textPlan(timestampLocal);
    case 1266:
        return textPlan(timeTz);
    case 1700:
        return flags.numIsFloat ? numberPlan(numericNumber) : textPlan(numericText);
    case 2278: // void: no bytes
    case 2950: // uuid: its 16 bytes
        return textPlan(hex);
    case 22:
    case 27:
    case 30:
    case 650:
    case 702:
    case 1182:
        return unknownPlan(false);
    default:
        // Asked of the server in text; it comes in its binary form only
        // where the statement could not be wrapped.
        return unknownPlan(true);
    }
}

bool needsServerText(Oid type)
{
    DecodeFlags binary;
    binary.binary = true;
    return planColumn(type, binary).serverText;
}

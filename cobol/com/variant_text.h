// Values that a component hands out as VARIANTs of types other than a string,
// as text.
// Functions returning bool return true when they worked.
#pragma once

#include "com_types.h"

#include <QString>

// True with the text in *text (a null QString for VT_EMPTY and VT_NULL); false
// for types that hold no plain value (objects, arrays, references, errors).
bool variantToText(const VARIANT& v, QString* text);
// The name of a VARIANT type, for messages.
QString variantTypeName(VARTYPE vt);

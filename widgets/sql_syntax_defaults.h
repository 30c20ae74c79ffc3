// The word lists the SQL highlighter starts from when the user's settings
// hold none, in the order their rules are applied.
#pragma once

#include <QVariantList>

QVariantList defaultKeywordList();
QVariantList defaultOperatorList();
QVariantList defaultDataTypeList();
QVariantList defaultFunctionList();

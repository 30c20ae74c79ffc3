// Actions and their documents: a document text parsed to its element, and the
// text an action saves.
#pragma once

#include "host/action_item.h"
#include "host/xml_node.h"

#include <QString>

// The element of a document text; fails the test when the text does not parse.
XMLNode parseDocument(const QString& text);

// What the action saves, with the given indent.
QString savedText(ActionItem& action, const QString& indent = QString());

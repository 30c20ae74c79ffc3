/*
 * Parses a document text with a non-fatal check, so an empty node still reaches the caller, and
 * gathers an action's saved text in a string.
 */
#include "action_documents.h"

#include <QTextStream>
#include <gtest/gtest.h>

XMLNode parseDocument(const QString& text)
{
    QString error;
    const XMLNode node = XMLNode::parseString(text, &error);
    EXPECT_FALSE(node.isEmpty()) << error.toStdString() << "\nin: " << text.toStdString();
    return node;
}

QString savedText(ActionItem& action, const QString& indent)
{
    QString text;
    QTextStream out(&text);
    action.save(out, indent);
    out.flush();
    return text;
}

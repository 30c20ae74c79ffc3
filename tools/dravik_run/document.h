// A saved document: a root element (any name) holding action elements.
// Functions returning bool return true when they worked.
#pragma once

#include "document_comments.h"

#include "host/xml_node.h"

#include <QString>
#include <QVector>

class ActionItem;

struct Document {
    XMLNode root;
    QVector<XMLNode> actions; // the root's child elements, in order
    double fileVersion = 4.11;
    QString folder; // absolute folder of the document file
    DocumentComments comments; // outside the actions' elements, written again by saveDocument
};

// Version written into documents this build saves.
constexpr double kCurrentFileVersion = 4.11;

// On failure returns false with a message naming the file and line.
bool loadDocument(const QString& path, Document* document, QString* error);

// Writes the document root again (its attributes, fileVersion set to this
// build's version) around the actions as they save themselves, with the
// document's comments where they stood (those before the i-th action of the
// document before actions[i]). The file is replaced only once it is
// complete.
bool saveDocument(const QString& path, const Document& document, const QVector<ActionItem*>& actions,
                  QString* error);

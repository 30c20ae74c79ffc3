// The comments of a document that lie outside its actions' elements, kept
// where they stand relative to the actions, so that saving the document
// writes them again (the actions write their own elements, which keep none).
// Functions returning bool return true when they worked.
#pragma once

#include <QStringList>
#include <QTextStream>
#include <QVector>

struct DocumentComments {
    QStringList beforeRoot;
    QVector<QStringList> beforeAction; // per action in the document's order: those just before it
    QStringList atEnd;                 // inside the root, after the last action
    QStringList afterRoot;

    bool isEmpty() const;
    // The comments of the actions in a new order: order[i] is the document
    // index of the action now at i, or -1 for an action the document did not
    // hold.
    DocumentComments reordered(const QVector<int>& order) const;
};

// Reads the comments of the document file; false when it cannot be read.
bool readDocumentComments(const QString& path, DocumentComments* comments);

// Writes the comments, one a line, each line begun with indent.
void writeComments(QTextStream& out, const QStringList& comments, const QString& indent = QString());

// Comments around the actions of a document, read with Qt's stream reader.
#include "document_comments.h"

#include <QFile>
#include <QXmlStreamReader>

bool DocumentComments::isEmpty() const
{
    for (const QStringList& before : beforeAction)
        if (!before.isEmpty())
            return false;
    return beforeRoot.isEmpty() && atEnd.isEmpty() && afterRoot.isEmpty();
}

DocumentComments DocumentComments::reordered(const QVector<int>& order) const
{
    DocumentComments moved = *this;
    moved.beforeAction.clear();
    for (int index : order)
        moved.beforeAction.append(index >= 0 ? beforeAction.value(index) : QStringList());
    // A comment before an action that is gone is kept at the end rather
    // than lost.
    for (int i = 0; i < beforeAction.size(); ++i)
        if (!order.contains(i))
            moved.atEnd = beforeAction[i] + moved.atEnd;
    return moved;
}

bool readDocumentComments(const QString& path, DocumentComments* comments)
{
    *comments = DocumentComments();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QXmlStreamReader reader(&file);
    int depth = 0;
    bool rootDone = false;
    QStringList pending; // inside the root, waiting for the next action
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            if (depth == 1) {
                comments->beforeAction.append(pending);
                pending.clear();
            }
            ++depth;
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            if (depth == 0) {
                comments->atEnd = pending;
                rootDone = true;
            }
            break;
        case QXmlStreamReader::Comment: {
            const QString text = reader.text().toString();
            if (depth == 0)
                (rootDone ? comments->afterRoot : comments->beforeRoot).append(text);
            else if (depth == 1)
                pending.append(text);
            break; // inside an action: the action writes its element anew
        }
        default:
            break;
        }
    }
    return !reader.hasError();
}

void writeComments(QTextStream& out, const QStringList& comments, const QString& indent)
{
    for (const QString& text : comments)
        out << indent << "<!--" << text << "-->\n";
}

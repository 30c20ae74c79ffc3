// Ctrl + wheel changes the document's font by two points, never to 8 points
// or less; any other wheel scrolls.
#include "zoom_plain_text_edit.h"

#include <QWheelEvent>

void ZoomPlainTextEdit::wheelEvent(QWheelEvent* e)
{
    if (e->modifiers() != Qt::ControlModifier) {
        QPlainTextEdit::wheelEvent(e);
        return;
    }
    QFont font = document()->defaultFont();
    int size = font.pointSize();
    if (size < 8)
        size = 8;
    const QPoint angle = e->angleDelta();
    const int delta = angle.y() != 0 ? angle.y() : angle.x();
    size += delta > 0 ? 2 : -2;
    if (size > 8) {
        font.setPointSize(size);
        document()->setDefaultFont(font);
    }
    e->accept();
}

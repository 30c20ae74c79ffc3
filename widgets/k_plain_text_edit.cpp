// Caret memory across focus changes and the editing-finished signal.
#include "k_plain_text_edit.h"

#include <QFocusEvent>
#include <QTextCursor>

#include <algorithm>

void KPlainTextEdit::focusInEvent(QFocusEvent* e)
{
    QTextCursor cursor = textCursor();
    // The text may have been replaced meanwhile: stay inside it.
    const int last = std::max(0, document()->characterCount() - 1);
    cursor.setPosition(std::min(savedPosition, last));
    setTextCursor(cursor);
    ZoomPlainTextEdit::focusInEvent(e);
}

void KPlainTextEdit::focusOutEvent(QFocusEvent* e)
{
    savedPosition = textCursor().position();
    if (e->type() == QEvent::FocusOut)
        emit editingFinished();
    ZoomPlainTextEdit::focusOutEvent(e);
}

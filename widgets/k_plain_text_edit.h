// A zooming plain text edit that reports the end of an edit when it loses the
// focus and puts the caret back where it was when it gets the focus again.
#pragma once

#include "zoom_plain_text_edit.h"

class KPlainTextEdit : public ZoomPlainTextEdit {
    Q_OBJECT
public:
    using ZoomPlainTextEdit::ZoomPlainTextEdit;

signals:
    void editingFinished();

protected:
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    int savedPosition = 0;
};

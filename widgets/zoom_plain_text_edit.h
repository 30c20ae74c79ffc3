// A plain text edit whose font size follows Ctrl + mouse wheel.
#pragma once

#include <QPlainTextEdit>

class ZoomPlainTextEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    using QPlainTextEdit::QPlainTextEdit;

protected:
    void wheelEvent(QWheelEvent* e) override;
};

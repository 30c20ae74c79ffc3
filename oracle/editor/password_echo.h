// The password line edit of both Oracle editors: the text shows in clear only
// when it is an expression (starts with ">").
#pragma once

#include <QLineEdit>

inline void applyPasswordEcho(QLineEdit* edit)
{
    edit->setEchoMode(edit->text().startsWith(QLatin1Char('>')) ? QLineEdit::Normal : QLineEdit::Password);
}

// What the action editors share: storing a value only when it really changed,
// choosing input columns for a button, the password echo and taking down.
// Functions returning bool return true when they worked.
#pragma once

#include <QString>
#include <QStringList>

#include <initializer_list>

class ActionItem;
class QAbstractButton;
class QLineEdit;
class QObject;
class QSpinBox;
class QWidget;

// Stores value into *field unless the editor is still loading its action or
// the value is the same; true when it stored.
template <typename T>
bool storeChanged(bool loading, T* field, const T& value)
{
    if (loading || *field == value)
        return false;
    *field = value;
    return true;
}

// Shows a stored value as stored, widening the box's range when the value
// lies outside what the user can choose, so that the value the host later
// reads back from the box is the stored one.
void showStored(QSpinBox* box, int value);

// Widgets the editor hides and shows keep their room while hidden, so that
// nothing below them moves under the user's pointer.
void keepRoomWhenHidden(std::initializer_list<QWidget*> widgets);

// Lets the user choose one column of the action's input for *field and shows
// it on button; true when the user chose another one than the field held.
bool chooseColumn(QWidget* editor, ActionItem* action, QString* field, QAbstractButton* button);
// The same for a list of columns, shown cut to 50 characters (true when the
// list changed).
bool chooseColumns(QWidget* editor, ActionItem* action, QStringList* field, QAbstractButton* button);

// A password shows in clear only when it is an expression (starts with ">").
void applyPasswordEcho(QLineEdit* edit);

// For an editor's destructor: its widgets go after it, and one losing the
// focus on its way must not call back into the editor.
void disconnectChildren(QObject* editor);

#include "editor_fields.h"

#include <QSpinBox>
#include <QWidget>

#include "host/editor_support.h"
#include "host/main_ui.h"

#include <QAbstractButton>
#include <QLineEdit>

bool chooseColumn(QWidget* editor, ActionItem* action, QString* field, QAbstractButton* button)
{
    bool ok = false;
    const QString name = MainUI::selectColumn(editor, MainUI::editedGraph(), *field, 0, action, &ok, nullptr);
    if (!ok || name == *field)
        return false;
    *field = name;
    button->setText(name);
    return true;
}

bool chooseColumns(QWidget* editor, ActionItem* action, QStringList* field, QAbstractButton* button)
{
    bool ok = false;
    const QStringList names = MainUI::selectColumn(editor, MainUI::editedGraph(), *field, 0, action, &ok, nullptr);
    if (!ok || names == *field)
        return false;
    *field = names;
    button->setText(stringFromStringList(names, 50));
    return true;
}

void showStored(QSpinBox* box, int value)
{
    // QSpinBox clamps setValue() to its range, so the range must be widened first: a box of 1 to
    // 100 given 250 would otherwise show 100.
    if (value < box->minimum())
        box->setMinimum(value);
    if (value > box->maximum())
        box->setMaximum(value);
    box->setValue(value);
}

void keepRoomWhenHidden(std::initializer_list<QWidget*> widgets)
{
    for (QWidget* w : widgets) {
        QSizePolicy policy = w->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        w->setSizePolicy(policy);
    }
}

void applyPasswordEcho(QLineEdit* edit)
{
    edit->setEchoMode(edit->text().startsWith(QLatin1Char('>')) ? QLineEdit::Normal : QLineEdit::Password);
}

void disconnectChildren(QObject* editor)
{
    // Cuts only connections that end at the editor, at every depth of children; those among the
    // children stay.
    for (QObject* child : editor->findChildren<QObject*>())
        QObject::disconnect(child, nullptr, editor, nullptr);
}

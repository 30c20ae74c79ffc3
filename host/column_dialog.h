// The column choice of the editors: the input columns the host knows, the
// names chosen so far (known or not), and a field to type a name the host
// does not know. Pressing OK without changing anything gives back the
// choice as it was.
#pragma once

#include <QDialog>
#include <QStringList>

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

class ColumnDialog : public QDialog {
    Q_OBJECT
public:
    // multi: a list of columns (checked entries), else one column (the
    // selected entry). origin says where the known names come from.
    ColumnDialog(QWidget* parent, const QStringList& known, const QString& origin, const QStringList& current,
                 bool multi);

    // The choice as the dialog shows it: for a list, the checked names in the
    // order they were chosen (those chosen before first, in their order); for
    // one column, the selected name (or none).
    QStringList chosen() const;

    // The names a typed text stands for: an expression (">...") as a whole,
    // else the names between commas, trimmed.
    static QStringList typedNames(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QListWidgetItem* addEntry(const QString& name, bool known);
    QListWidgetItem* entry(const QString& name) const;
    void addTyped();

    const bool multi;
    QStringList order; // a list's checked names as they were chosen
    QListWidget* list = nullptr;
    QLineEdit* nameEdit = nullptr;
    QPushButton* addButton = nullptr;
};

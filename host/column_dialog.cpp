// The editors' column choice.
#include "column_dialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const char kUnknownTip[] = "Not among the input columns known here: kept as written";

} // namespace

ColumnDialog::ColumnDialog(QWidget* parent, const QStringList& known, const QString& origin,
                           const QStringList& current, bool multi)
    : QDialog(parent), multi(multi)
{
    setObjectName(QStringLiteral("ColumnDialog"));
    setWindowTitle(multi ? QStringLiteral("Select columns") : QStringLiteral("Select a column"));
    auto* layout = new QVBoxLayout(this);

    auto* originLabel = new QLabel(this);
    originLabel->setObjectName(QStringLiteral("lblColumnsOrigin"));
    originLabel->setWordWrap(true);
    if (known.isEmpty())
        originLabel->setText(QStringLiteral("No input columns are known here yet (a query's columns are known once "
                                            "the document has run). Type the names below."));
    else
        originLabel->setText(origin.isEmpty() ? QStringLiteral("The input columns:") : origin);
    layout->addWidget(originLabel);

    list = new QListWidget(this);
    list->setObjectName(QStringLiteral("lwColumns"));
    list->setSelectionMode(multi ? QAbstractItemView::NoSelection : QAbstractItemView::SingleSelection);
    for (const QString& name : known)
        if (!entry(name))
            addEntry(name, true);
    // What was chosen before stays offered, known or not.
    for (const QString& name : current)
        if (!name.isEmpty() && !entry(name))
            addEntry(name, false);
    for (const QString& name : current)
        if (QListWidgetItem* item = entry(name)) {
            if (multi)
                item->setCheckState(Qt::Checked);
            else
                list->setCurrentItem(item);
            if (!order.contains(name))
                order.append(name);
        }
    layout->addWidget(list, 1);

    auto* typeRow = new QHBoxLayout;
    nameEdit = new QLineEdit(this);
    nameEdit->setObjectName(QStringLiteral("leColumnName"));
    nameEdit->setPlaceholderText(multi ? QStringLiteral("Other columns, separated by commas")
                                       : QStringLiteral("Another column"));
    nameEdit->setToolTip(QStringLiteral("A name the list does not hold, as the input will carry it"));
    typeRow->addWidget(nameEdit, 1);
    addButton = new QPushButton(QStringLiteral("Add"), this);
    addButton->setObjectName(QStringLiteral("pbAddColumn"));
    addButton->setAutoDefault(false);
    addButton->setEnabled(false);
    typeRow->addWidget(addButton);
    layout->addLayout(typeRow);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttons"));
    layout->addWidget(buttons);

    connect(nameEdit, &QLineEdit::textChanged, this,
            [this](const QString& text) { addButton->setEnabled(!typedNames(text).isEmpty()); });
    // Return in the field adds the name; it does not close the dialog.
    nameEdit->installEventFilter(this);
    connect(addButton, &QPushButton::clicked, this, &ColumnDialog::addTyped);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        // A name typed but not added yet counts as added.
        if (!typedNames(nameEdit->text()).isEmpty())
            addTyped();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    if (!multi)
        connect(list, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    // A list keeps the order in which the names were chosen.
    connect(list, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        if (!this->multi)
            return;
        const bool on = item->checkState() == Qt::Checked;
        if (on && !order.contains(item->text()))
            order.append(item->text());
        else if (!on)
            order.removeAll(item->text());
    });
    if (known.isEmpty())
        nameEdit->setFocus();
    resize(360, 420);
}

bool ColumnDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == nameEdit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !typedNames(nameEdit->text()).isEmpty()) {
            addTyped();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

QListWidgetItem* ColumnDialog::addEntry(const QString& name, bool known)
{
    auto* item = new QListWidgetItem(name, list);
    if (multi) {
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    if (!known) {
        QFont font = item->font();
        font.setItalic(true);
        item->setFont(font);
        item->setToolTip(QLatin1String(kUnknownTip));
    }
    return item;
}

QListWidgetItem* ColumnDialog::entry(const QString& name) const
{
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text() == name)
            return list->item(i);
    return nullptr;
}

QStringList ColumnDialog::typedNames(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.startsWith(QLatin1Char('>')))
        return QStringList(trimmed);
    QStringList names;
    for (const QString& part : trimmed.split(QLatin1Char(',')))
        if (!part.trimmed().isEmpty() && !names.contains(part.trimmed()))
            names.append(part.trimmed());
    return names;
}

void ColumnDialog::addTyped()
{
    QStringList names = typedNames(nameEdit->text());
    if (!multi && names.size() > 1)
        names = names.mid(0, 1);
    for (const QString& name : names) {
        QListWidgetItem* item = entry(name);
        if (!item)
            item = addEntry(name, false);
        if (multi) {
            item->setCheckState(Qt::Checked);
        } else {
            list->setCurrentItem(item);
        }
        list->scrollToItem(item);
    }
    nameEdit->clear();
}

QStringList ColumnDialog::chosen() const
{
    if (!multi) {
        const QList<QListWidgetItem*> selected = list->selectedItems();
        return selected.isEmpty() ? QStringList() : QStringList(selected.first()->text());
    }
    QStringList names;
    for (const QString& name : order) {
        QListWidgetItem* item = entry(name);
        if (item && item->checkState() == Qt::Checked)
            names.append(name);
    }
    return names;
}

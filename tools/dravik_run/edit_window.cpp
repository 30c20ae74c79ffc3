// dravik-run --edit: the editors of a document's actions in tabs, saving the
// document back through the actions.
#include "edit_window.h"

#include "known_columns.h"

#include "host/action_item.h"
#include "host/global_parameters.h"
#include "host/update_class_widget.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTextStream>
#include <QVBoxLayout>

namespace {

// Room around the editors' own sizes: tab bar, button row and margins.
const int kExtraWidth = 24;
const int kExtraHeight = 90;

} // namespace

EditWindow::EditWindow(const QString& documentPath, const Document& document, const QVector<ActionItem*>& actions,
                       GlobalParameters* parameters, const QStringList& inputColumns, QWidget* parent)
    : QWidget(parent), documentPath(documentPath), document(document), actions(actions), parameters(parameters),
      inputColumns(inputColumns)
{
    setObjectName(QStringLiteral("EditWindow"));
    setWindowTitle(QStringLiteral("%1 - dravik-run").arg(QFileInfo(documentPath).fileName()));
    auto* layout = new QVBoxLayout(this);
    tabWidget = new QTabWidget(this);
    tabWidget->setObjectName(QStringLiteral("actionTabs"));
    layout->addWidget(tabWidget);

    refreshKnownColumns();
    QSize size(480, 240);
    for (int i = 0; i < actions.size(); ++i) {
        ActionItem* action = actions[i];
        auto* page = new QWidget;
        auto* pageLayout = new QVBoxLayout(page);
        pageLayout->setContentsMargins(0, 0, 0, 0);
        UpdateClassWidget* editor = action->createEditor(page);
        editors.append(editor);
        if (editor) {
            pageLayout->addWidget(editor);
            size = size.expandedTo(editor->size());
            connect(editor, &UpdateClassWidget::outputShapeChanged, this, &EditWindow::refreshKnownColumns);
        } else {
            auto* label = new QLabel(QStringLiteral("The action \"%1\" has no editor.")
                                         .arg(QString::fromUtf8(action->getName())),
                                     page);
            label->setAlignment(Qt::AlignCenter);
            pageLayout->addWidget(label);
        }
        tabWidget->addTab(page, QStringLiteral("%1: %2").arg(i + 1).arg(QString::fromUtf8(action->getName())));
    }
    if (actions.isEmpty()) {
        auto* label = new QLabel(QStringLiteral("The document holds no actions."), tabWidget);
        label->setAlignment(Qt::AlignCenter);
        tabWidget->addTab(label, QStringLiteral("Document"));
    }
    connect(tabWidget, &QTabWidget::currentChanged, this, &EditWindow::refreshKnownColumns);

    auto* buttons = new QHBoxLayout;
    stateLabel = new QLabel(this);
    stateLabel->setObjectName(QStringLiteral("stateLabel"));
    buttons->addWidget(stateLabel, 1);
    saveButton = new QPushButton(QStringLiteral("Save"), this);
    saveButton->setObjectName(QStringLiteral("saveButton"));
    buttons->addWidget(saveButton);
    layout->addLayout(buttons);
    connect(saveButton, &QPushButton::clicked, this, &EditWindow::onSaveClicked);

    lastSaved = savedTexts();
    resize(size.width() + kExtraWidth, size.height() + kExtraHeight);
}

EditWindow::~EditWindow()
{
    // Tabs and editors go after this part of the window: none may call back.
    for (QObject* child : findChildren<QObject*>())
        disconnect(child, nullptr, this, nullptr);
}

void EditWindow::commitEditors()
{
    for (UpdateClassWidget* editor : editors)
        if (editor)
            editor->commitDisplayedProperties();
}

void EditWindow::refreshKnownColumns()
{
    QStringList columns = inputColumns;
    for (ActionItem* action : actions) {
        action->setKnownInputColumns(0, columns);
        columns = columnsAfter(action, columns);
    }
}

QString EditWindow::savedTexts()
{
    // Passwords in clear: a protected record differs at every writing.
    const bool inClear = parameters->passwordsInClear;
    parameters->passwordsInClear = true;
    QString text;
    {
        QTextStream out(&text);
        for (ActionItem* action : actions)
            action->save(out, QString());
    }
    parameters->passwordsInClear = inClear;
    return text;
}

bool EditWindow::hasUnsavedChanges()
{
    commitEditors();
    return savedTexts() != lastSaved;
}

bool EditWindow::save(QString* error)
{
    commitEditors();
    if (!saveDocument(documentPath, document, actions, error))
        return false;
    lastSaved = savedTexts();
    return true;
}

void EditWindow::showState(const QString& text)
{
    stateLabel->setText(text);
}

void EditWindow::onSaveClicked()
{
    QString error;
    if (save(&error)) {
        showState(QStringLiteral("Saved to %1").arg(documentPath));
        return;
    }
    showState(QStringLiteral("Not saved"));
    QMessageBox::warning(this, QStringLiteral("Save"), QStringLiteral("The document was not saved:\n%1").arg(error));
}

void EditWindow::closeEvent(QCloseEvent* event)
{
    if (!hasUnsavedChanges()) {
        event->accept();
        return;
    }
    const auto answer = QMessageBox::question(this, QStringLiteral("Unsaved changes"),
                                              QStringLiteral("The document \"%1\" has unsaved changes.\n"
                                                             "Save them before closing?")
                                                  .arg(QFileInfo(documentPath).fileName()),
                                              QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel,
                                              QMessageBox::Save);
    if (answer == QMessageBox::Cancel) {
        event->ignore();
        return;
    }
    if (answer == QMessageBox::Save) {
        QString error;
        if (!save(&error)) {
            QMessageBox::warning(this, QStringLiteral("Save"),
                                 QStringLiteral("The document was not saved:\n%1").arg(error));
            event->ignore();
            return;
        }
    }
    event->accept();
}

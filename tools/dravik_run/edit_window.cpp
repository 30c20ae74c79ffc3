// dravik-run --edit: the editors of a document's actions in tabs, saving the
// document back through the actions.
#include "edit_window.h"

#include "console.h"
#include "csv_reader.h"
#include "known_columns.h"

#include "host/action_item.h"
#include "host/global_parameters.h"
#include "host/update_class_widget.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTextStream>
#include <QVBoxLayout>
#include <cstring>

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
    saveButton->setShortcut(QKeySequence::Save);
    buttons->addWidget(saveButton);
    layout->addLayout(buttons);
    connect(saveButton, &QPushButton::clicked, this, &EditWindow::onSaveClicked);

    lastSaved = savedTexts();
    resize(size.width() + kExtraWidth, size.height() + kExtraHeight);
}

EditWindow::~EditWindow() = default;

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

namespace {

// The column names of the CSV file's header line.
bool readHeader(const QString& path, GlobalParameters* parameters, QStringList* names, QString* error)
{
    if (path == QLatin1String("-")) {
        *error = QStringLiteral("standard input cannot give the columns of the editors; name a file");
        return false;
    }
    CsvReader reader(parameters);
    if (!reader.open(path, error))
        return false;
    reader.nextRow();
    if (reader.failed()) {
        *error = QStringLiteral("\"%1\" has no usable header line").arg(path);
        return false;
    }
    const OneRow& shape = reader.shape();
    for (int i = 0; i < shape.sz(); ++i)
        names->append(shape.colName(i));
    return true;
}

} // namespace

int editDocument(const QString& documentPath, const Document& document, const QVector<ActionItem*>& actions,
                 GlobalParameters* parameters, const QString& inputPath)
{
    QStringList columns;
    if (!inputPath.isEmpty()) {
        QString error;
        if (!readHeader(inputPath, parameters, &columns, &error)) {
            console::error(QStringLiteral("option --input: %1").arg(error));
            return 2;
        }
    }
    EditWindow window(documentPath, document, actions, parameters, columns);
    window.show();
    QApplication::exec();
    return 0;
}

bool wantsEditor(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0)
            return false;
        if (std::strcmp(argv[i], "--edit") == 0)
            return true;
    }
    return false;
}

// dravik-run --edit: the editors of a document's actions in tabs, the
// actions added, removed and moved, the document saved back through the
// actions and run as the editors show it.
#include "edit_window.h"

#include "console.h"
#include "edit_command.h"
#include "edit_log_feed.h"
#include "edit_run_panel.h"
#include "known_columns.h"

#include "host/action_item.h"
#include "host/global_parameters.h"
#include "host/main_ui.h"
#include "host/update_class_widget.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QGuiApplication>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTextStream>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const char kPluginFile[] = "libDravikOracle.so";
// Room around the editors' own sizes: menu, tab bar, button row and margins.
const int kExtraWidth = 24;
const int kExtraHeight = 120;
const int kTabBarHeight = 30;
const int kTitlePollMs = 250;
const int kRunPanelHeight = 260;
// The least the run part is given when the screen is short.
const int kRunPanelLeast = 180;
// Room the window manager's frame and title take around the window.
const int kFrameWidth = 16;
const int kFrameHeight = 48;

// What the window may take of its screen.
QSize roomOnScreen(const QWidget* window)
{
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    const QRect available = screen->availableGeometry();
    return QSize(available.width() - kFrameWidth, available.height() - kFrameHeight);
}

QString typeOf(ActionItem* action)
{
    return QString::fromUtf8(action->getName());
}

} // namespace

EditWindow::EditWindow(const QString& documentPath, const Document& document, const QVector<ActionItem*>& actions,
                       GlobalParameters* parameters, const QStringList& inputColumns, QWidget* parent)
    : QWidget(parent), documentPath(documentPath), document(document), actions(actions), parameters(parameters),
      inputColumns(inputColumns), log(std::make_shared<LogFeed>())
{
    setObjectName(QStringLiteral("EditWindow"));
    for (int i = 0; i < actions.size(); ++i)
        documentIndex.append(i);
    // Lines of runs go to the window and, as before, to standard error.
    std::shared_ptr<LogFeed> feed = log;
    MainUI::setLogSink([feed](int level, const QString& text) {
        feed->add(level, text);
        console::log(level, text);
    });
    const QString pluginPath = QDir(QCoreApplication::applicationDirPath()).filePath(QLatin1String(kPluginFile));
    if (!factory.load(pluginPath, &factoryError))
        console::error(factoryError);

    auto* layout = new QVBoxLayout(this);
    split = new QSplitter(Qt::Vertical, this);
    split->setObjectName(QStringLiteral("windowSplit"));
    split->setChildrenCollapsible(false);
    tabWidget = new QTabWidget(split);
    tabWidget->setObjectName(QStringLiteral("actionTabs"));
    tabWidget->setMovable(true);
    tabWidget->setTabsClosable(true);
    panel = new RunPanel(QString(), log, split);
    panel->setObjectName(QStringLiteral("runPanel"));
    split->addWidget(tabWidget);
    split->addWidget(panel);
    // The editors scroll inside their tabs; room the window gains (a
    // maximized one) goes to the rows and the log.
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    layout->addWidget(split, 1);

    auto* buttons = new QHBoxLayout;
    stateLabel = new QLabel(this);
    stateLabel->setObjectName(QStringLiteral("stateLabel"));
    buttons->addWidget(stateLabel, 1);
    runButton = new QPushButton(QStringLiteral("Run"), this);
    runButton->setObjectName(QStringLiteral("runButton"));
    stopButton = new QPushButton(QStringLiteral("Stop"), this);
    stopButton->setObjectName(QStringLiteral("stopButton"));
    saveButton = new QPushButton(QStringLiteral("Save"), this);
    saveButton->setObjectName(QStringLiteral("saveButton"));
    buttons->addWidget(runButton);
    buttons->addWidget(stopButton);
    buttons->addWidget(saveButton);
    layout->addLayout(buttons);
    buildMenus();

    refreshKnownColumns();
    // Wide enough for the rows and the log beside them.
    QSize size(900, 240);
    for (int i = 0; i < actions.size(); ++i)
        size = size.expandedTo(addTab(i, actions[i]));
    renumberTabs();
    showPlaceholder(actions.isEmpty());
    tabWidget->setCurrentIndex(0);
    connect(tabWidget, &QTabWidget::currentChanged, this, &EditWindow::refreshKnownColumns);
    connect(tabWidget, &QTabWidget::currentChanged, this, &EditWindow::updateCommands);
    connect(tabWidget->tabBar(), &QTabBar::tabMoved, this, &EditWindow::onTabMoved);
    connect(tabWidget, &QTabWidget::tabCloseRequested, this, &EditWindow::removeAction);
    connect(panel, &RunPanel::inputChanged, this, &EditWindow::onInputChanged);
    connect(panel, &RunPanel::runningChanged, this, &EditWindow::onRunningChanged);

    lastSaved = savedTexts();
    updateTitle();
    // Editors store what the user changes as it changes; the title follows.
    auto* titleTimer = new QTimer(this);
    titleTimer->setObjectName(QStringLiteral("titleTimer"));
    connect(titleTimer, &QTimer::timeout, this, &EditWindow::updateTitle);
    titleTimer->start(kTitlePollMs);
    updateCommands();
    if (!QFileInfo::exists(documentPath))
        showState(QStringLiteral("New document: Save creates %1").arg(documentPath));
    // As large as the editors want, within the screen.
    const QSize room = roomOnScreen(this);
    const int width = qMin(size.width() + kExtraWidth, room.width());
    const int height = qMin(size.height() + kExtraHeight + kRunPanelHeight, room.height());
    const int splitHeight = height - (kExtraHeight - kTabBarHeight);
    const int panelHeight = qMax(kRunPanelLeast, splitHeight - (size.height() + kTabBarHeight));
    split->setSizes({qMax(0, splitHeight - panelHeight), panelHeight});
    resize(width, height);
    if (const QScreen* screen = this->screen()) {
        const QRect available = screen->availableGeometry();
        move(available.left() + qMax(0, (available.width() - width - kFrameWidth) / 2),
             available.top() + qMax(0, (available.height() - height - kFrameHeight) / 2));
    }
}

EditWindow::~EditWindow()
{
    closing = true;
    panel->stop();
    // Tabs and editors go before the actions they point at, and none may
    // call back into this part of the window.
    for (QObject* child : findChildren<QObject*>())
        disconnect(child, nullptr, this, nullptr);
    delete panel; // waits for a run
    delete tabWidget;
    qDeleteAll(owned);
    MainUI::setLogSink([](int level, const QString& text) { console::log(level, text); });
}

QSize EditWindow::addTab(int index, ActionItem* action)
{
    // The editor scrolls inside its tab when the window is smaller than it.
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("editorScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* page = new QWidget;
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    UpdateClassWidget* editor = action->createEditor(page);
    const QSize own = editor ? editor->size() : QSize();
    editors.insert(index, editor);
    if (editor) {
        // Not smaller than its form allows: below that the tab scrolls.
        editor->setMinimumSize(editor->minimumSizeHint().expandedTo(QSize(0, 0)));
        pageLayout->addWidget(editor);
        connect(editor, &UpdateClassWidget::outputShapeChanged, this, &EditWindow::refreshKnownColumns);
    } else {
        auto* label = new QLabel(QStringLiteral("The action \"%1\" has no editor.").arg(typeOf(action)), page);
        label->setAlignment(Qt::AlignCenter);
        pageLayout->addWidget(label);
    }
    scroll->setWidget(page);
    tabWidget->insertTab(index, scroll, typeOf(action));
    tabWidget->setTabToolTip(index, action->getDescription());
    return own;
}

void EditWindow::growToFit(const QSize& editorSize)
{
    if (editorSize.isEmpty())
        return;
    const int top = editorSize.height() + tabWidget->tabBar()->sizeHint().height() + 8;
    const QSize room = roomOnScreen(this);
    const int taller = qMin(qMax(0, top - split->sizes().value(0)), qMax(0, room.height() - height()));
    const int wider = qMin(qMax(0, editorSize.width() + kExtraWidth - width()), qMax(0, room.width() - width()));
    if (taller == 0 && wider == 0)
        return;
    // What the window gains goes to the editors; never beyond the screen.
    const QList<int> sizes = split->sizes();
    resize(width() + wider, height() + taller);
    split->setSizes({sizes.value(0) + taller, sizes.value(1)});
}

void EditWindow::showPlaceholder(bool show)
{
    if (show == (placeholder != nullptr))
        return;
    if (show) {
        auto* label = new QLabel(QStringLiteral("The document holds no actions."), tabWidget);
        label->setAlignment(Qt::AlignCenter);
        label->setToolTip(QStringLiteral("Add an action with the + button or Actions > Add"));
        placeholder = label;
        tabWidget->insertTab(0, label, QStringLiteral("Document"));
        tabWidget->tabBar()->setTabButton(0, QTabBar::RightSide, nullptr);
        tabWidget->tabBar()->setTabButton(0, QTabBar::LeftSide, nullptr);
        tabWidget->setMovable(false);
    } else {
        QWidget* old = placeholder;
        placeholder = nullptr;
        tabWidget->removeTab(tabWidget->indexOf(old));
        delete old;
        tabWidget->setMovable(true);
    }
}

void EditWindow::forgetAction(ActionItem* action)
{
    ranColumns.remove(action);
    for (ActionItem*& ran : ranActions)
        if (ran == action)
            ran = nullptr;
    if (owned.removeOne(action))
        delete action;
}

void EditWindow::renumberTabs()
{
    for (int i = 0; i < actions.size(); ++i)
        tabWidget->setTabText(i, QStringLiteral("%1: %2").arg(i + 1).arg(typeOf(actions[i])));
}

bool EditWindow::addAction(const QString& typeName)
{
    if (!factory.names().contains(typeName))
        return false;
    ActionItem* action = factory.create(XMLNode::parseString(QStringLiteral("<%1/>").arg(typeName)), parameters);
    if (!action)
        return false;
    commitEditors();
    owned.append(action);
    const int index = actions.isEmpty() ? 0 : qBound(0, tabWidget->currentIndex() + 1, actions.size());
    actions.insert(index, action);
    documentIndex.insert(index, -1);
    showPlaceholder(false);
    const QSize own = addTab(index, action);
    renumberTabs();
    refreshKnownColumns();
    tabWidget->setCurrentIndex(index);
    growToFit(own);
    updateCommands();
    return true;
}

bool EditWindow::hasSettings(ActionItem* action)
{
    ActionItem* fresh = factory.create(XMLNode::parseString(QStringLiteral("<%1/>").arg(typeOf(action))), parameters);
    if (!fresh)
        return true;
    const bool inClear = parameters->passwordsInClear;
    parameters->passwordsInClear = true;
    QString mine;
    QString plain;
    {
        QTextStream a(&mine);
        action->save(a, QString());
        QTextStream b(&plain);
        fresh->save(b, QString());
    }
    parameters->passwordsInClear = inClear;
    delete fresh;
    return mine != plain;
}

bool EditWindow::removeAction(int index)
{
    if (index < 0 || index >= actions.size())
        return false;
    commitEditors();
    ActionItem* action = actions[index];
    if (hasSettings(action)) {
        const auto answer = QMessageBox::question(
            this, QStringLiteral("Remove action"),
            QStringLiteral("Remove the action \"%1: %2\" and its settings?").arg(index + 1).arg(typeOf(action)),
            QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Cancel);
        if (answer != QMessageBox::Yes)
            return false;
    }
    QWidget* page = tabWidget->widget(index);
    actions.remove(index);
    documentIndex.remove(index);
    editors.remove(index);
    if (actions.isEmpty())
        showPlaceholder(true);
    tabWidget->removeTab(tabWidget->indexOf(page));
    delete page; // the editor goes before its action
    forgetAction(action);
    renumberTabs();
    refreshKnownColumns();
    updateCommands();
    return true;
}

void EditWindow::moveAction(int from, int to)
{
    if (from < 0 || to < 0 || from >= actions.size() || to >= actions.size() || from == to)
        return;
    tabWidget->tabBar()->moveTab(from, to); // tabMoved does the rest
    tabWidget->setCurrentIndex(to);
}

void EditWindow::onTabMoved(int from, int to)
{
    if (placeholder || from >= actions.size() || to >= actions.size())
        return;
    actions.move(from, to);
    documentIndex.move(from, to);
    editors.move(from, to);
    renumberTabs();
    refreshKnownColumns();
    updateCommands();
}

void EditWindow::updateCommands()
{
    // Editing goes on during a run: the run has actions of its own.
    const bool running = panel->running();
    const int current = tabWidget->currentIndex();
    const bool onAction = !placeholder && current >= 0 && current < actions.size();
    command("actionRun")->setEnabled(!running);
    command("actionStop")->setEnabled(running);
    command("actionChooseInput")->setEnabled(!running);
    command("actionRemove")->setEnabled(onAction);
    command("actionMoveLeft")->setEnabled(onAction && current > 0);
    command("actionMoveRight")->setEnabled(onAction && current + 1 < actions.size());
    runButton->setEnabled(!running);
    stopButton->setEnabled(running);
}

void EditWindow::setInput(const QString& path, const QStringList& columns)
{
    inputColumns = columns;
    const QSignalBlocker blocker(panel);
    panel->setInputPath(path);
    refreshKnownColumns();
}

void EditWindow::onInputChanged(const QString& path)
{
    QStringList columns;
    QString error;
    // A pipe's header is read by the run only: reading it here would take
    // its rows, or wait for a writer.
    if (!path.isEmpty() && !QFileInfo(path).isFile())
        showState(QStringLiteral("The input's columns are known once it runs: \"%1\" is not a file").arg(path));
    else if (!path.isEmpty() && !readInputHeader(path, parameters, &columns, &error))
        showState(QStringLiteral("The input's columns are not known: %1").arg(error));
    inputColumns = columns;
    refreshKnownColumns();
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
    QString origin;
    if (!columns.isEmpty())
        origin = QStringLiteral("The columns of the input \"%1\":").arg(QFileInfo(panel->inputPath()).fileName());
    for (int i = 0; i < actions.size(); ++i) {
        ActionItem* action = actions[i];
        action->setKnownInputColumns(0, columns, origin);
        const QString name = QStringLiteral("%1: %2").arg(i + 1).arg(typeOf(action));
        columns = columnsAfter(action, columns);
        if (!columns.isEmpty()) {
            origin = QStringLiteral("The columns \"%1\" hands on, as its settings tell:").arg(name);
        } else {
            // A query's columns are known once it ran.
            columns = ranColumns.value(action);
            origin = QStringLiteral("The columns \"%1\" handed on in the last run:").arg(name);
        }
    }
}

void EditWindow::showState(const QString& text)
{
    stateLabel->setText(text);
}

void EditWindow::updateTitle()
{
    // What the editors stored differs from the file: a "*" says so.
    const bool modified = savedTexts() != lastSaved;
    setWindowTitle(QStringLiteral("%1%2 - dravik-run")
                       .arg(QFileInfo(documentPath).fileName(), modified ? QStringLiteral("*") : QString()));
}

void EditWindow::startRun()
{
    if (panel->running())
        return;
    commitEditors();
    EditRun::Settings settings;
    settings.factory = &factory;
    settings.elements = savedElements();
    settings.variables = parameters->variables;
    settings.documentFolder = document.folder;
    settings.fileVersion = document.fileVersion;
    if (!settings.elements.isEmpty() && factory.names().isEmpty()) {
        QMessageBox::warning(this, QStringLiteral("Run"), QStringLiteral("The actions cannot run:\n%1").arg(factoryError));
        return;
    }
    if (panel->start(settings))
        ranActions = actions;
}

void EditWindow::onRunningChanged(bool running)
{
    if (!running && !closing) {
        const QVector<QStringList>& handed = panel->lastOutputColumns();
        for (int i = 0; i < ranActions.size() && i < handed.size(); ++i)
            if (ranActions[i] && !handed[i].isEmpty())
                ranColumns.insert(ranActions[i], handed[i]);
        refreshKnownColumns();
    }
    updateCommands();
    if (!running && !closing)
        showState(QString());
}

void EditWindow::closeEvent(QCloseEvent* event)
{
    // Both questions come before anything is done: a Cancel at the second
    // leaves the run going.
    const bool running = panel->running();
    if (running) {
        const auto answer = QMessageBox::question(this, QStringLiteral("Run in progress"),
                                                  QStringLiteral("A run is in progress. Stop it and close?"),
                                                  QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Cancel);
        if (answer != QMessageBox::Yes) {
            event->ignore();
            return;
        }
    }
    if (hasUnsavedChanges()) {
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
    }
    if (running)
        panel->stop();
    event->accept();
}

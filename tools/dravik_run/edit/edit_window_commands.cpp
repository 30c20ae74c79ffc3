// The editing window's commands: its menus, their keys and the tool tips
// that name them, and the list of actions that can be added.
#include "edit_run_panel.h"
#include "edit_window.h"

#include "host/action_item.h"

#include <QAction>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

void EditWindow::buildMenus()
{
    auto* bar = new QMenuBar(this);
    layout()->setMenuBar(bar);
    auto command = [this](QMenu* menu, const char* name, const QString& text, const QKeySequence& keys,
                          const QString& tip) {
        auto* action = menu->addAction(text);
        action->setObjectName(QLatin1String(name));
        action->setShortcut(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        const QString keyText = keys.toString(QKeySequence::NativeText);
        action->setToolTip(keyText.isEmpty() ? tip : QStringLiteral("%1 (%2)").arg(tip, keyText));
        action->setStatusTip(tip);
        QWidget::addAction(action);
        return action;
    };

    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    QAction* saveCommand = command(file, "actionSave", QStringLiteral("&Save"), QKeySequence::Save,
                                   QStringLiteral("Save the document"));
    QAction* saveAsCommand = command(file, "actionSaveAs", QStringLiteral("Save &as..."),
                                     QKeySequence(QStringLiteral("Ctrl+Shift+S")),
                                     QStringLiteral("Save the document to another file"));
    file->addSeparator();
    QAction* closeCommand = command(file, "actionClose", QStringLiteral("&Close"), QKeySequence(QStringLiteral("Ctrl+W")),
                                    QStringLiteral("Close the window"));

    QMenu* edit = bar->addMenu(QStringLiteral("&Actions"));
    QMenu* add = edit->addMenu(QStringLiteral("&Add"));
    add->setObjectName(QStringLiteral("menuAdd"));
    add->setToolTipsVisible(true);
    for (const QString& name : factory.names()) {
        ActionItem* made = factory.create(XMLNode::parseString(QStringLiteral("<%1/>").arg(name)), parameters);
        const QString description = made ? made->getDescription() : QString();
        delete made;
        QAction* entry = add->addAction(description.isEmpty() ? name : QStringLiteral("%1 - %2").arg(name, description));
        entry->setObjectName(QStringLiteral("actionAdd_%1").arg(name));
        entry->setToolTip(description);
        connect(entry, &QAction::triggered, this, [this, name] { addAction(name); });
    }
    if (add->isEmpty())
        add->addAction(QStringLiteral("No actions: %1").arg(factoryError))->setEnabled(false);
    QAction* removeCommand = command(edit, "actionRemove", QStringLiteral("&Remove"), QKeySequence(),
                                     QStringLiteral("Remove the action of the current tab"));
    edit->addSeparator();
    QAction* leftCommand = command(edit, "actionMoveLeft", QStringLiteral("Move &left"), QKeySequence(),
                                   QStringLiteral("Move the action of the current tab one place earlier"));
    QAction* rightCommand = command(edit, "actionMoveRight", QStringLiteral("Move r&ight"), QKeySequence(),
                                    QStringLiteral("Move the action of the current tab one place later"));

    QMenu* runMenu = bar->addMenu(QStringLiteral("&Run"));
    QAction* runCommand = command(runMenu, "actionRun", QStringLiteral("&Run"), QKeySequence(QStringLiteral("Ctrl+R")),
                                  QStringLiteral("Run the document as the editors show it"));
    QAction* stopCommand = command(runMenu, "actionStop", QStringLiteral("S&top"), QKeySequence(Qt::Key_Escape),
                                   QStringLiteral("Stop the run, as Ctrl+C does on the command line"));
    runMenu->addSeparator();
    QAction* inputCommand = command(runMenu, "actionChooseInput", QStringLiteral("Choose &input..."), QKeySequence(),
                                    QStringLiteral("Choose the CSV file whose rows go to the first action"));

    auto* plus = new QToolButton(tabWidget);
    plus->setObjectName(QStringLiteral("tbAddAction"));
    plus->setText(QStringLiteral("+"));
    plus->setToolTip(QStringLiteral("Add an action"));
    plus->setMenu(add);
    plus->setPopupMode(QToolButton::InstantPopup);
    tabWidget->setCornerWidget(plus, Qt::TopRightCorner);

    connect(saveCommand, &QAction::triggered, this, &EditWindow::onSaveClicked);
    connect(saveAsCommand, &QAction::triggered, this, &EditWindow::onSaveAsClicked);
    connect(closeCommand, &QAction::triggered, this, &QWidget::close);
    connect(removeCommand, &QAction::triggered, this, [this] { removeAction(tabWidget->currentIndex()); });
    connect(leftCommand, &QAction::triggered, this, [this] {
        const int i = tabWidget->currentIndex();
        moveAction(i, i - 1);
    });
    connect(rightCommand, &QAction::triggered, this, [this] {
        const int i = tabWidget->currentIndex();
        moveAction(i, i + 1);
    });
    connect(runCommand, &QAction::triggered, this, &EditWindow::startRun);
    connect(stopCommand, &QAction::triggered, panel, &RunPanel::stop);
    connect(inputCommand, &QAction::triggered, panel, &RunPanel::chooseInput);
    connect(saveButton, &QPushButton::clicked, saveCommand, &QAction::trigger);
    connect(runButton, &QPushButton::clicked, runCommand, &QAction::trigger);
    connect(stopButton, &QPushButton::clicked, stopCommand, &QAction::trigger);
    saveButton->setToolTip(saveCommand->toolTip());
    runButton->setToolTip(runCommand->toolTip());
    stopButton->setToolTip(stopCommand->toolTip());
}

QAction* EditWindow::command(const char* name) const
{
    return findChild<QAction*>(QLatin1String(name));
}

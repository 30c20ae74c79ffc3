// What the tests of dravik-run's editing window use to drive it as a user
// does: a document opened as the program opens it (its actions made by the
// plug-in module beside the program), the menus, the keys, and what the run
// part of the window shows.
#pragma once

#include "action_factory.h"
#include "edit_command.h"
#include "edit_row_table.h"
#include "edit_run_panel.h"
#include "edit_window.h"

#include "host/action_item.h"
#include "host/global_parameters.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace editdriver {

template <typename T>
T* child(QObject* parent, const QString& name)
{
    T* object = parent->findChild<T*>(name);
    EXPECT_NE(object, nullptr) << name.toStdString();
    return object;
}

// Runs then() once a modal widget of type T shows, from the event loop. It
// acts from the next round of events, which is the widget's own loop: an
// answer given before that loop runs would leave it waiting for ever.
template <typename T>
void whenModal(std::function<void(T*)> then)
{
    QTimer::singleShot(20, [then] {
        auto* modal = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!modal || !modal->isVisible()) {
            whenModal<T>(then);
            return;
        }
        QTimer::singleShot(0, modal, [then, modal] { then(modal); });
    });
}

// Clicks the entry of the popup menu that opens next.
inline void whenPopupChoose(const QString& entryName)
{
    QTimer::singleShot(20, [entryName] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) {
            whenPopupChoose(entryName);
            return;
        }
        QAction* entry = menu->findChild<QAction*>(entryName);
        if (!entry) {
            ADD_FAILURE() << "no menu entry " << entryName.toStdString();
            menu->close();
            return;
        }
        QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(entry).center());
    });
}

inline void write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

inline QByteArray read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A document opened for editing as `dravik-run --edit [-i input] path` opens it.
class Opened {
public:
    explicit Opened(const QString& path, const QString& input = QString())
    {
        QString error;
        EXPECT_TRUE(loadEditedDocument(path, &document, &error)) << error.toStdString();
        parameters.documentFolder = document.folder;
        EXPECT_TRUE(factory.load(QStringLiteral(DRAVIK_APP_DIR "/libDravikOracle.so"), &error)) << error.toStdString();
        for (const XMLNode& node : document.actions)
            actions.append(factory.create(node, &parameters));
        QStringList columns;
        if (!input.isEmpty())
            EXPECT_TRUE(readInputHeader(input, &parameters, &columns, &error)) << error.toStdString();
        window = std::make_unique<EditWindow>(path, document, actions, &parameters, columns);
        window->setInput(input, columns);
        window->show();
        QApplication::setActiveWindow(window.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    ~Opened()
    {
        window.reset();
        qDeleteAll(actions);
    }
    EditWindow* operator->() const { return window.get(); }
    EditWindow* get() const { return window.get(); }

    GlobalParameters parameters;
    Document document;
    ActionFactory factory;
    QVector<ActionItem*> actions;
    std::unique_ptr<EditWindow> window;
};

// Adds an action through the + button's menu of registered actions.
inline void addThroughMenu(EditWindow* window, const QString& type)
{
    whenPopupChoose(QStringLiteral("actionAdd_%1").arg(type));
    QTest::mouseClick(child<QToolButton>(window, QStringLiteral("tbAddAction")), Qt::LeftButton);
}

// A key pressed in the window, which the user brings to the front first.
inline void press(EditWindow* window, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    if (QApplication::activeWindow() != window) {
        QApplication::setActiveWindow(window);
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
    }
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window;
    QTest::keyClick(target, Qt::Key(key), modifiers);
}

inline QString progressText(EditWindow* window)
{
    return child<QLabel>(window, QStringLiteral("lblProgress"))->text();
}

// Waits for the run to end; the exit status shown.
inline int waitForEnd(EditWindow* window, int timeoutMs = 120000)
{
    EXPECT_TRUE(QTest::qWaitFor([window] { return !window->runPanel()->running(); }, timeoutMs))
        << progressText(window).toStdString();
    return window->runPanel()->lastExitStatus();
}

// Ctrl+R, then the end of the run.
inline int runWithKeys(EditWindow* window, int timeoutMs = 120000)
{
    press(window, Qt::Key_R, Qt::ControlModifier);
    EXPECT_TRUE(window->runPanel()->running() || window->runPanel()->lastExitStatus() >= 0);
    return waitForEnd(window, timeoutMs);
}

inline QAbstractItemModel* rows(EditWindow* window)
{
    return child<QTableView>(window, QStringLiteral("tvRows"))->model();
}

inline QStringList columns(EditWindow* window)
{
    QAbstractItemModel* model = rows(window);
    QStringList names;
    for (int c = 0; c < model->columnCount(); ++c)
        names << model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    return names;
}

inline QStringList row(EditWindow* window, int r)
{
    QAbstractItemModel* model = rows(window);
    QStringList cells;
    for (int c = 0; c < model->columnCount(); ++c)
        cells << model->index(r, c).data().toString();
    return cells;
}

inline QString logText(EditWindow* window)
{
    return child<QPlainTextEdit>(window, QStringLiteral("pteLog"))->toPlainText();
}

// A picture of the window beside the editors' pictures.
inline void screenshot(EditWindow* window, const char* name)
{
    const QString folder = QDir::cleanPath(QStringLiteral(DRAVIK_APP_DIR "/../screenshots"));
    QDir().mkpath(folder);
    QApplication::processEvents();
    const QString file = QStringLiteral("%1/dravik-run-edit-window_%2.png").arg(folder, QLatin1String(name));
    EXPECT_TRUE(window->grab().save(file)) << file.toStdString();
}

} // namespace editdriver

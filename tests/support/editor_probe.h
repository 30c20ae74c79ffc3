// What the editor tests look at: the notifications sent since a point, user
// input on the real widgets, and pictures of every tab.
#pragma once

#include "host/global_parameters.h"
#include "host/main_ui.h"
#include "host/update_class_widget.h"
#include "support/action_documents.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace editorprobe {

// Notifications of both kinds sent since construction.
class Notifications {
public:
    int modified() const { return MainUI::documentWasModifiedCount() - modified0; }
    int properties() const { return UpdateClassWidget::propertiesChangedCount() - properties0; }
    void reset()
    {
        modified0 = MainUI::documentWasModifiedCount();
        properties0 = UpdateClassWidget::propertiesChangedCount();
    }

private:
    int modified0 = MainUI::documentWasModifiedCount();
    int properties0 = UpdateClassWidget::propertiesChangedCount();
};

template <typename T>
T* child(QWidget* editor, const char* name)
{
    T* widget = editor->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

// Brings the tab holding the widget to the front, as a user would before
// touching it.
inline void showTabOf(QWidget* widget)
{
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        auto* tabs = qobject_cast<QTabWidget*>(w->parentWidget() ? w->parentWidget()->parentWidget() : nullptr);
        if (tabs && tabs->indexOf(w) >= 0)
            tabs->setCurrentWidget(w);
    }
    QApplication::processEvents();
}

// A mouse click on a button; check boxes and radio buttons on their mark.
inline void click(QAbstractButton* button)
{
    showTabOf(button);
    const bool mark = button->inherits("QCheckBox") || button->inherits("QRadioButton");
    const QPoint at = mark ? QPoint(6, button->height() / 2) : button->rect().center();
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, at);
}

// Typed text, after the text already there.
inline void type(QWidget* widget, const QString& text)
{
    showTabOf(widget);
    widget->setFocus();
    QTest::keyClick(widget, Qt::Key_End);
    QTest::keyClicks(widget, text);
}

// Removes n characters before the caret at the end.
inline void backspace(QWidget* widget, int n)
{
    showTabOf(widget);
    QTest::keyClick(widget, Qt::Key_End);
    for (int i = 0; i < n; ++i)
        QTest::keyClick(widget, Qt::Key_Backspace);
}

// The folder of the pictures in the build folder.
inline QString screenshotFolder()
{
    const QString folder = QDir::cleanPath(QStringLiteral(DRAVIK_APP_DIR "/../screenshots"));
    QDir().mkpath(folder);
    return folder;
}

// A widget whose text may be cut at the form's fixed size, and why.
struct AllowedCut {
    const char* widget;
    const char* why;
};
using AllowedCuts = std::vector<AllowedCut>;

inline bool isAllowedCut(const QWidget* w, const AllowedCuts& allowed)
{
    return std::any_of(allowed.begin(), allowed.end(),
                       [&](const AllowedCut& a) { return w->objectName() == QLatin1String(a.widget); });
}

inline std::string describe(const QWidget* w)
{
    const QString name = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
    const QRect g = w->geometry();
    return QStringLiteral("%1 at %2,%3 %4x%5").arg(name).arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height()).toStdString();
}

// Whether the widget shows text that needs its size hint to be read whole:
// labels, buttons, check boxes and combo boxes with something to show.
inline bool showsText(const QWidget* w)
{
    if (auto* l = qobject_cast<const QLabel*>(w))
        return !l->text().isEmpty();
    if (auto* b = qobject_cast<const QAbstractButton*>(w))
        return !b->text().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_"));
    if (auto* c = qobject_cast<const QComboBox*>(w))
        return c->count() > 0;
    return false;
}

// The text of the widget is cut: its size hint (a wrapped label's height
// for its width) does not fit where the layout put it.
inline bool textIsCut(const QWidget* w)
{
    auto* label = qobject_cast<const QLabel*>(w);
    if (label && label->wordWrap())
        return label->heightForWidth(w->width()) > w->height();
    const QSize hint = w->sizeHint();
    return hint.width() > w->width() || hint.height() > w->height();
}

// What a person sees of the window as shown now: no label, button or combo
// box text cut, no two visible sibling widgets over each other, no widget
// outside its parent (so none outside the window); a scroll area's content
// may be larger than its view, which scrolls over it.
inline void expectEverythingReadable(QWidget* window, const AllowedCuts& allowed = {})
{
    QApplication::processEvents();
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    widgets.prepend(window);
    for (QWidget* w : widgets) {
        if (!w->isVisible())
            continue;
        if (w != window && showsText(w) && !isAllowedCut(w, allowed)) {
            EXPECT_FALSE(textIsCut(w)) << describe(w) << " cuts its text; it needs " << w->sizeHint().width() << "x"
                                       << w->sizeHint().height();
        }
        QWidget* parent = w->parentWidget();
        const bool scrolledContent = parent && qobject_cast<QScrollArea*>(parent->parentWidget())
                                     && qobject_cast<QScrollArea*>(parent->parentWidget())->widget() == w;
        if (w != window && parent && !w->isWindow() && !scrolledContent) {
            EXPECT_TRUE(parent->rect().contains(w->geometry())) << describe(w) << " lies outside " << describe(parent);
        }
        QList<QWidget*> shown;
        for (QObject* o : w->children()) {
            auto* c = qobject_cast<QWidget*>(o);
            if (c && c->isVisible() && !c->isWindow())
                shown << c;
        }
        for (int i = 0; i < shown.size(); ++i)
            for (int j = i + 1; j < shown.size(); ++j)
                EXPECT_FALSE(shown[i]->geometry().intersects(shown[j]->geometry()))
                    << describe(shown[i]) << " overlaps " << describe(shown[j]);
    }
}

// Writes <name>_<tab>.png for every tab of the editor's tabWidget, at the
// editor's own size, and <name>_<tab>_whole.png of a tab's scrolled content
// that does not fit; on every tab everything shown is readable.
inline void writeScreenshots(QWidget* editor, const QString& name, const AllowedCuts& allowed = {})
{
    const QSize size = editor->size();
    editor->show();
    auto* tabs = editor->findChild<QTabWidget*>(QStringLiteral("tabWidget"));
    ASSERT_NE(tabs, nullptr);
    for (int i = 0; i < tabs->count(); ++i) {
        tabs->setCurrentIndex(i);
        QApplication::processEvents();
        EXPECT_EQ(editor->size(), size);
        SCOPED_TRACE(tabs->widget(i)->objectName().toStdString());
        expectEverythingReadable(editor, allowed);
        const QString file = QStringLiteral("%1/%2_%3.png").arg(screenshotFolder(), name, tabs->widget(i)->objectName());
        EXPECT_TRUE(editor->grab().save(file)) << file.toStdString();
        for (QScrollArea* area : tabs->widget(i)->findChildren<QScrollArea*>()) {
            QWidget* content = area->widget();
            if (content && content->height() > area->viewport()->height()) {
                const QString whole = QStringLiteral("%1/%2_%3_whole.png")
                                          .arg(screenshotFolder(), name, tabs->widget(i)->objectName());
                EXPECT_TRUE(content->grab().save(whole)) << whole.toStdString();
            }
        }
    }
    tabs->setCurrentIndex(0);
}

// An action built from a document (passwords kept as typed) and the editor it
// makes, shown as the active window.
template <typename Action, typename Widget>
struct EditorUnderTest {
    explicit EditorUnderTest(const char* document)
        : action(parseDocument(QString::fromUtf8(document)), &parameters)
    {
        parameters.passwordsInClear = true;
        widget.reset(static_cast<Widget*>(action.createEditor(nullptr)));
        widget->show();
        QApplication::setActiveWindow(widget.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(widget.get()));
    }
    template <typename T>
    T* get(const char* name) { return child<T>(widget.get(), name); }

    GlobalParameters parameters;
    Action action;
    std::unique_ptr<Widget> widget;
};

// What one user change tells the host: nothing, that the document was
// modified, or that the action's properties changed.
enum class Notified { Nothing, Modified, Properties };

// One change a user makes on a freshly opened editor, what the action then
// holds and the one notification it sends; before runs first, uncounted.
template <typename Editor, typename Action>
struct ChangeCase {
    const char* name;
    std::function<void(Editor&)> change;
    std::function<bool(const Action&)> stored;
    Notified notified;
    std::function<void(Editor&)> before = nullptr;
};

template <typename Editor, typename Action, size_t N>
void expectEachChangeStoresAndNotifies(const ChangeCase<Editor, Action> (&cases)[N])
{
    for (const ChangeCase<Editor, Action>& c : cases) {
        SCOPED_TRACE(c.name);
        Editor e;
        if (c.before)
            c.before(e);
        Notifications sent;
        c.change(e);
        EXPECT_TRUE(c.stored(e.action));
        EXPECT_EQ(sent.modified(), c.notified == Notified::Modified ? 1 : 0);
        EXPECT_EQ(sent.properties(), c.notified == Notified::Properties ? 1 : 0);
    }
}

// What a user sees of every named widget: whether it is hidden, enabled,
// checked, and its text, value and range; one line a widget.
inline QStringList widgetStates(QWidget* editor)
{
    QStringList states;
    for (QWidget* w : editor->findChildren<QWidget*>()) {
        const QString name = w->objectName();
        if (name.isEmpty() || name.startsWith(QLatin1String("qt_")) || qobject_cast<QTabWidget*>(w))
            continue;
        QString line = QStringLiteral("%1 hidden=%2 enabled=%3 style=%4")
                           .arg(name)
                           .arg(w->isHidden())
                           .arg(w->isEnabled())
                           .arg(w->styleSheet());
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            line += QStringLiteral(" checked=%1 text=%2").arg(b->isChecked()).arg(b->text());
        else if (auto* l = qobject_cast<QLabel*>(w))
            line += QStringLiteral(" text=") + l->text();
        else if (auto* e = qobject_cast<QLineEdit*>(w))
            line += QStringLiteral(" text=%1 echo=%2").arg(e->text()).arg(int(e->echoMode()));
        else if (auto* sp = qobject_cast<QSpinBox*>(w))
            line += QStringLiteral(" value=%1 range=%2..%3").arg(sp->value()).arg(sp->minimum()).arg(sp->maximum());
        else if (auto* c = qobject_cast<QComboBox*>(w))
            line += QStringLiteral(" index=%1").arg(c->currentIndex());
        else if (auto* p = qobject_cast<QPlainTextEdit*>(w))
            line += QStringLiteral(" text=") + p->toPlainText();
        states << line;
    }
    states.sort();
    return states;
}

// Where each named widget on the current tab is, in the editor's own
// coordinates; hidden ones are left out.
inline QMap<QString, QRect> placesOfShownWidgets(QWidget* editor)
{
    QApplication::processEvents();
    QMap<QString, QRect> places;
    for (QWidget* w : editor->findChildren<QWidget*>()) {
        if (w->objectName().isEmpty() || w->objectName().startsWith(QLatin1String("qt_")) || !w->isVisible())
            continue;
        places.insert(w->objectName(), QRect(w->mapTo(editor, QPoint(0, 0)), w->size()));
    }
    return places;
}

// Runs change (which hides or shows widgets) and expects every widget shown
// before and after to keep its place and size.
template <typename Change>
void expectNothingMoves(QWidget* editor, Change change)
{
    const QMap<QString, QRect> before = placesOfShownWidgets(editor);
    change();
    const QMap<QString, QRect> after = placesOfShownWidgets(editor);
    for (auto it = before.begin(); it != before.end(); ++it) {
        if (after.contains(it.key())) {
            EXPECT_EQ(after.value(it.key()), it.value()) << it.key().toStdString() << " moved";
        }
    }
}

// The states of two editors, each shown at its first tab, line by line.
inline void expectSameStates(QWidget* a, QWidget* b)
{
    for (QWidget* editor : {a, b})
        if (auto* tabs = editor->findChild<QTabWidget*>(QStringLiteral("tabWidget")))
            tabs->setCurrentIndex(0);
    QApplication::processEvents();
    const QStringList sa = widgetStates(a), sb = widgetStates(b);
    for (int i = 0; i < std::max(sa.size(), sb.size()); ++i)
        EXPECT_EQ(sa.value(i).toStdString(), sb.value(i).toStdString());
}

// The document the clicked editor's action saves, opened in a new editor,
// shows what the clicked one shows and saves the same.
template <typename Action, typename Widget>
void expectLoadedAsClicked(EditorUnderTest<Action, Widget>& clicked)
{
    const QString saved = savedText(clicked.action);
    EditorUnderTest<Action, Widget> loaded(saved.toUtf8().constData());
    expectSameStates(clicked.widget.get(), loaded.widget.get());
    EXPECT_EQ(savedText(loaded.action).toStdString(), saved.toStdString());
}

// Opening a document in the editor and closing it untouched (the host
// commits what the editor shows first) notifies nothing and leaves the
// document as it was.
template <typename Action, typename Widget>
void expectUntouchedEditorKeepsDocument(const char* document)
{
    SCOPED_TRACE(document);
    GlobalParameters parameters;
    Action untouched(parseDocument(QString::fromUtf8(document)), &parameters);
    parameters.passwordsInClear = true;
    Notifications sent;
    EditorUnderTest<Action, Widget> e(document);
    e.widget->commitDisplayedProperties();
    EXPECT_EQ(sent.modified(), 0) << "the document counts as modified";
    EXPECT_EQ(sent.properties(), 0) << "the document counts as modified";
    EXPECT_EQ(savedText(e.action).toStdString(), savedText(untouched).toStdString());
}

} // namespace editorprobe

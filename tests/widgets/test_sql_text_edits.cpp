// The SQL text boxes: Ctrl + wheel zoom, scrolling with other modifiers, and
// the caret memory and editing-finished signal of the focus changes.
#include "widgets/k_plain_text_edit.h"
#include "widgets/sql_highlighter.h"
#include "widgets/zoom_plain_text_edit.h"

#include "sql_settings.h"

#include <QApplication>
#include <QDir>
#include <QFocusEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace {

// Goes to the viewport, as a real wheel event over a scroll area does. The delta is the angle in
// eighths of a degree, 120 for one notch of a common wheel; the pixel delta stays empty.
void sendWheel(QPlainTextEdit& edit, int delta, Qt::KeyboardModifiers modifiers)
{
    const QPointF at(10, 10);
    QWheelEvent e(at, edit.viewport()->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, delta), Qt::NoButton,
                  modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(edit.viewport(), &e);
}

// Reads the document's default font, which is the one the zoom is expected to change.
int pointSize(const QPlainTextEdit& edit)
{
    return edit.document()->defaultFont().pointSize();
}

void setPointSize(QPlainTextEdit& edit, int size)
{
    QFont f = edit.document()->defaultFont();
    f.setPointSize(size);
    edit.document()->setDefaultFont(f);
}

// Enough lines to overflow the small box in the scrolling test, so that its scroll bar has
// somewhere to go.
QString manyLines()
{
    QStringList lines;
    for (int i = 0; i < 300; ++i)
        lines.append(QStringLiteral("select %1 from dual").arg(i));
    return lines.join(QLatin1Char('\n'));
}

TEST(ZoomPlainTextEdit, CtrlWheelStepsTheFontByTwoPointsAboveEight)
{
    // A step down is taken only if it ends above 8: 12 goes to 10, but 10 would reach 8 and 9
    // would reach 7, so both stay. A step up ends above 8 too, so 6 goes to 10, not 8. A delta of
    // -15 is an eighth of a notch and still takes 20 to 18.
    struct Case {
        int from, delta, to;
    } const cases[] = {
        {10, 120, 12}, {12, -120, 10}, {10, -120, 10}, {9, -120, 9}, {9, 120, 11}, {6, 120, 10}, {6, -120, 6},
        {20, -15, 18}, // a fine-grained wheel step counts as a whole one
    };
    for (const Case& c : cases) {
        ZoomPlainTextEdit edit;
        setPointSize(edit, c.from);
        sendWheel(edit, c.delta, Qt::ControlModifier);
        EXPECT_EQ(pointSize(edit), c.to) << "from " << c.from << " by " << c.delta;
    }
}

TEST(ZoomPlainTextEdit, OnlyCtrlAloneZoomsOtherModifiersScroll)
{
    ZoomPlainTextEdit edit;
    edit.resize(300, 120);
    edit.setPlainText(manyLines());
    setPointSize(edit, 10);
    edit.show();
    // The scroll bar gets its range when the box is laid out, so the box is shown and its events
    // are processed before the maximum is read.
    QApplication::processEvents();
    QScrollBar* bar = edit.verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);

    // A negative delta would scroll down from 0, so an unwanted scroll would show. At 10 points
    // the step down is refused, which is why the loop below still expects 10.
    sendWheel(edit, -120, Qt::ControlModifier);
    EXPECT_EQ(bar->value(), 0) << "zooming does not scroll";

    for (Qt::KeyboardModifiers m : {Qt::KeyboardModifiers(Qt::ControlModifier | Qt::ShiftModifier),
                                    Qt::KeyboardModifiers(Qt::NoModifier)}) {
        // Back to the top, so that each combination has to scroll by itself.
        bar->setValue(0);
        sendWheel(edit, -120, m);
        EXPECT_GT(bar->value(), 0) << "modifiers " << int(m);
        EXPECT_EQ(pointSize(edit), 10);
    }
}

TEST(KPlainTextEdit, LeavingEmitsEditingFinishedAndComingBackRestoresTheCaret)
{
    KPlainTextEdit edit;
    QSignalSpy finished(&edit, &KPlainTextEdit::editingFinished);
    edit.setPlainText(QStringLiteral("select 1 from dual"));

    QTextCursor c = edit.textCursor();
    c.setPosition(7);
    edit.setTextCursor(c);
    // Focus events are sent by hand, so the box need not be visible or hold the real focus.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(&edit, &out);
    EXPECT_EQ(finished.count(), 1);

    // Moves the caret to 4 with a selection after the focus has gone, so that the remembered 7 can
    // be told apart from a caret that simply stayed where it was.
    c.setPosition(2);
    c.setPosition(4, QTextCursor::KeepAnchor);
    edit.setTextCursor(c);
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(&edit, &in);
    EXPECT_EQ(edit.textCursor().position(), 7);
    EXPECT_FALSE(edit.textCursor().hasSelection());
    EXPECT_EQ(finished.count(), 1) << "getting the focus finishes nothing";
}

TEST(KPlainTextEdit, FirstFocusPutsTheCaretAtTheStartAndAShorterTextKeepsItInside)
{
    KPlainTextEdit edit;
    edit.setPlainText(QStringLiteral("select 1 from dual"));
    edit.moveCursor(QTextCursor::End);
    QFocusEvent in(QEvent::FocusIn, Qt::OtherFocusReason);
    QApplication::sendEvent(&edit, &in);
    // Nothing has been remembered before the first loss of focus, so the caret goes from the end
    // to 0.
    EXPECT_EQ(edit.textCursor().position(), 0);

    edit.moveCursor(QTextCursor::End);
    QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
    QApplication::sendEvent(&edit, &out);
    // The remembered position is 18, the length of the old text; the new one has a single
    // character, so the caret has to stop at 1.
    edit.setPlainText(QStringLiteral("x"));
    QApplication::sendEvent(&edit, &in);
    EXPECT_EQ(edit.textCursor().position(), 1);
}

// A picture of a highlighted SQL box, to look at.
TEST(KPlainTextEdit, Screenshot)
{
    // The picture should show the default colours, not values stored by another test.
    clearSqlSyntaxSettings();
    KPlainTextEdit edit;
    SqlHighlighter* highlighter = new SqlHighlighter(edit.document());
    edit.setPlainText(QStringLiteral(
        "/* daily totals\n   per customer */\nselect c.name, count(*) as n, sum(o.amount * 1.2)\n"
        "from customers c inner join orders o on o.customer_id=c.id\n"
        "where o.created >= '2024-01-01' and c.name like '%--%' -- quoted dashes\n"
        "group by c.name having count(*)>10\norder by 2 desc;\n"
        "create table t (id int primary key, label varchar(20), at timestamp);"));
    edit.resize(640, 240);
    edit.show();
    QApplication::processEvents();
    const QString folder = QStringLiteral(DRAVIK_APP_DIR "/../screenshots");
    QDir().mkpath(folder);
    EXPECT_TRUE(edit.grab().save(folder + QStringLiteral("/widgets_sql_text_edit.png")));
    // Deleted while the text box and its document still exist; the box is destroyed only when the
    // test ends.
    delete highlighter;
}

} // namespace

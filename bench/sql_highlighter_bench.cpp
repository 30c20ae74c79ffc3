// Times the SQL highlighter on a long script in a SQL text box: the first
// colouring of the whole text, and one keystroke in its middle, against the
// same text box without colouring.
//   sql_highlighter_bench [LINES]   (default 10000)
#include "widgets/k_plain_text_edit.h"
#include "widgets/sql_highlighter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBlock>

#include <cstdio>
#include <cstdlib>

namespace {

// A script that mixes what SQL editors hold: statements, strings, numbers,
// line comments and block comments.
QString script(int lines)
{
    static const char* const shapes[] = {
        "select c.id, c.name, count(*) as n, sum(o.amount * 1.2) from customers c",
        "  inner join orders o on o.customer_id=c.id and o.status <> 'cancelled'",
        "where o.created >= '2024-01-01' and c.region in ('north', 'south') -- recent only",
        "group by c.id, c.name having count(*) > 10 order by 3 desc limit 100;",
        "/* totals per day",
        "   kept for the monthly report */",
        "insert into daily_totals (day, total) values (current_date, 12345.67);",
        "create table t_archive (id bigint primary key, label varchar(200), at timestamp);",
        "update t set label = concat(upper(label), '_x') where id between 10 and 20;",
        "",
    };
    const int count = int(sizeof(shapes) / sizeof(shapes[0]));
    QStringList out;
    out.reserve(lines);
    for (int i = 0; i < lines; ++i)
        out.append(QString::fromLatin1(shapes[i % count]));
    return out.join(QLatin1Char('\n'));
}

struct Times {
    double load = 0;   // ms: setPlainText, colouring included
    double typing = 0; // ms: one character typed in the middle, on average
};

Times measure(const QString& text, bool highlighted)
{
    KPlainTextEdit edit;
    SqlHighlighter* highlighter = highlighted ? new SqlHighlighter(edit.document()) : nullptr;
    QElapsedTimer timer;
    timer.start();
    edit.setPlainText(text);
    Times t;
    t.load = timer.nsecsElapsed() / 1e6;

    // Typing in the middle: one keystroke to warm up, then the mean of a
    // hundred.
    QTextCursor cursor(edit.document()->findBlockByNumber(edit.document()->blockCount() / 2));
    cursor.insertText(QStringLiteral("x"));
    timer.restart();
    for (int i = 0; i < 100; ++i)
        cursor.insertText(QStringLiteral("x"));
    t.typing = timer.nsecsElapsed() / 1e6 / 100;
    delete highlighter;
    return t;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir settingsFolder; // the defaults, not the user's own lists
    QSettings::setPath(QSettings::defaultFormat(), QSettings::UserScope, settingsFolder.path());

    const int lines = argc > 1 ? std::atoi(argv[1]) : 10000;
    const QString text = script(lines);
    Times best[2];
    for (int round = 0; round < 3; ++round) {
        for (int h = 0; h < 2; ++h) {
            const Times t = measure(text, h == 1);
            if (round == 0 || t.load < best[h].load)
                best[h].load = t.load;
            if (round == 0 || t.typing < best[h].typing)
                best[h].typing = t.typing;
        }
    }
    std::printf("lines: %d\n", lines);
    std::printf("load, plain text box:        %9.1f ms\n", best[0].load);
    std::printf("load, highlighted:           %9.1f ms  (ratio %.1f)\n", best[1].load,
                best[1].load / best[0].load);
    std::printf("keystroke, plain text box:   %9.3f ms\n", best[0].typing);
    std::printf("keystroke, highlighted:      %9.3f ms  (ratio %.1f)\n", best[1].typing,
                best[1].typing / best[0].typing);
    return 0;
}

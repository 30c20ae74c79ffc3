// The run part of the editing window: polls the run a few times a second so
// that the window stays free however fast the rows come.
#include "edit_run_panel.h"

#include "console.h"
#include "edit_log_feed.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTableView>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const int kPollMs = 100;
const int kMaxLogLines = 5000;

const int kColumnWidthBound = 320;

QString number(long long n)
{
    return QLocale(QLocale::English).toString(n);
}

// "1 row", "2 rows", "1,000 rows".
QString rowsText(long long n)
{
    return n == 1 ? QStringLiteral("1 row") : QStringLiteral("%1 rows").arg(number(n));
}

QString outcome(int status)
{
    switch (status) {
    case 0:
        return QStringLiteral("Done");
    case 1:
        return QStringLiteral("Failed");
    case 2:
        return QStringLiteral("Not run");
    case 130:
        return QStringLiteral("Stopped");
    }
    return QStringLiteral("Ended");
}

} // namespace

RunPanel::RunPanel(const QString& path, std::shared_ptr<LogFeed> feed, QWidget* parent)
    : QWidget(parent), log(std::move(feed))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* settingsRow = new QHBoxLayout;
    settingsRow->addWidget(new QLabel(QStringLiteral("Input:"), this));
    inputEdit = new QLineEdit(path, this);
    inputEdit->setObjectName(QStringLiteral("leInput"));
    inputEdit->setPlaceholderText(QStringLiteral("no input rows"));
    inputEdit->setToolTip(QStringLiteral("The CSV file whose rows go to the first action"));
    settingsRow->addWidget(inputEdit, 1);
    auto* choose = chooseButton = new QPushButton(QStringLiteral("Choose..."), this);
    choose->setObjectName(QStringLiteral("pbChooseInput"));
    choose->setToolTip(QStringLiteral("Choose the input file"));
    settingsRow->addWidget(choose);
    settingsRow->addSpacing(12);
    settingsRow->addWidget(new QLabel(QStringLiteral("Rows shown:"), this));
    rowsShown = new QSpinBox(this);
    rowsShown->setObjectName(QStringLiteral("sbRowsShown"));
    rowsShown->setRange(1, 100000);
    rowsShown->setValue(1000);
    rowsShown->setToolTip(QStringLiteral("How many of the last action's rows the table holds; the rest are counted"));
    settingsRow->addWidget(rowsShown);
    layout->addLayout(settingsRow);

    auto* stateRow = new QHBoxLayout;
    progressLabel = new QLabel(QStringLiteral("Not run yet"), this);
    progressLabel->setObjectName(QStringLiteral("lblProgress"));
    progressLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    stateRow->addWidget(progressLabel, 1);
    rowsLabel = new QLabel(this);
    rowsLabel->setObjectName(QStringLiteral("lblRows"));
    stateRow->addWidget(rowsLabel);
    layout->addLayout(stateRow);

    auto* split = new QSplitter(Qt::Horizontal, this);
    table = new QTableView(split);
    table->setObjectName(QStringLiteral("tvRows"));
    model = new RowTableModel(table);
    table->setModel(model);
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    logView = new QPlainTextEdit(split);
    logView->setObjectName(QStringLiteral("pteLog"));
    logView->setReadOnly(true);
    logView->setMaximumBlockCount(kMaxLogLines);
    logView->setPlaceholderText(QStringLiteral("Log lines of the run"));
    split->addWidget(table);
    split->addWidget(logView);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    layout->addWidget(split, 1);

    timer = new QTimer(this);
    timer->setInterval(kPollMs);
    connect(timer, &QTimer::timeout, this, &RunPanel::poll);
    connect(choose, &QPushButton::clicked, this, &RunPanel::chooseInput);
    connect(inputEdit, &QLineEdit::editingFinished, this, [this] { emit inputChanged(inputPath()); });
}

RunPanel::~RunPanel() = default;

QString RunPanel::inputPath() const
{
    return inputEdit->text().trimmed();
}

void RunPanel::setInputPath(const QString& path)
{
    inputEdit->setText(path);
    emit inputChanged(inputPath());
}

void RunPanel::chooseInput()
{
    const QString start = inputPath().isEmpty() ? QString() : QFileInfo(inputPath()).absolutePath();
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Input rows"), start,
                                                      QStringLiteral("CSV files (*.csv);;All files (*)"));
    if (!path.isEmpty())
        setInputPath(path);
}

bool RunPanel::start(EditRun::Settings settings)
{
    if (run)
        return false;
    settings.input = inputPath();
    settings.rowsShown = rowsShownLimit = rowsShown->value();
    model->clear();
    rowsLabel->clear();
    long long dropped = 0;
    log->take(&dropped); // lines from before the run are not the run's
    logView->clear();
    progressLabel->setStyleSheet(QString());
    run = std::make_unique<EditRun>(settings);
    run->start();
    inputEdit->setEnabled(false);
    chooseButton->setEnabled(false);
    rowsShown->setEnabled(false);
    timer->start();
    showProgress();
    emit runningChanged(true);
    return true;
}

void RunPanel::stop()
{
    if (run)
        run->stop();
}

void RunPanel::poll()
{
    if (!run)
        return;
    QStringList columns;
    QVector<QStringList> rows;
    run->rows().takeNew(&columns, &rows);
    if (!columns.isEmpty())
        model->setColumns(columns);
    const bool first = model->rowCount() == 0 && !rows.isEmpty();
    model->append(rows);
    if (first || !columns.isEmpty())
        fitColumns();
    showLog();
    if (run->finished())
        finishRun();
    else
        showProgress();
}

void RunPanel::fitColumns()
{
    // Wide enough for the header and the first rows, within a bound; the
    // user may widen a column further.
    table->horizontalHeader()->setResizeContentsPrecision(200);
    table->resizeColumnsToContents();
    for (int c = 0; c < model->columnCount(); ++c)
        if (table->columnWidth(c) > kColumnWidthBound)
            table->setColumnWidth(c, kColumnWidthBound);
}

void RunPanel::showLog()
{
    long long dropped = 0;
    const QVector<LogFeed::Line> lines = log->take(&dropped);
    const int shown = console::shownLevel();
    QTextCharFormat plain;
    QTextCharFormat warning;
    warning.setForeground(QColor(0x8a, 0x5a, 0x00));
    QTextCharFormat error;
    error.setForeground(QColor(0xb0, 0x00, 0x20));
    error.setFontWeight(QFont::Bold);
    QTextCursor cursor(logView->document());
    for (const LogFeed::Line& line : lines) {
        if (line.level > shown)
            continue;
        const QTextCharFormat& format = line.level <= 1 ? error : line.level == 2 ? warning : plain;
        QString text = line.text.trimmed();
        // Some texts carry their level's word already, in any case
        // ("Error: ..."): it is written once.
        const QLatin1String prefix(line.level <= 1 ? "ERROR: " : line.level == 2 ? "WARNING: " : "");
        if (prefix.size() > 0 && text.startsWith(prefix, Qt::CaseInsensitive))
            text = text.mid(prefix.size()).trimmed();
        cursor.movePosition(QTextCursor::End);
        if (!logView->document()->isEmpty())
            cursor.insertBlock();
        cursor.insertText(prefix + text, format);
    }
    if (dropped > 0) {
        cursor.movePosition(QTextCursor::End);
        cursor.insertBlock();
        cursor.insertText(QStringLiteral("(%1 more log lines not shown)").arg(number(dropped)), warning);
    }
    if (!lines.isEmpty() || dropped > 0)
        logView->ensureCursorVisible();
}

void RunPanel::showProgress()
{
    const double seconds = run->elapsedSeconds();
    const long long out = run->rowsOut();
    const long long perSecond = seconds > 0 ? static_cast<long long>(double(out) / seconds) : 0;
    progressLabel->setText(QStringLiteral("Running: %1 in, %2 out, %3 rows/s, %4 s")
                               .arg(rowsText(run->rowsIn()), rowsText(out), number(perSecond))
                               .arg(seconds, 0, 'f', 1));
    if (out > model->rowCount())
        rowsLabel->setText(QStringLiteral("The first %1 of %2 rows").arg(number(model->rowCount()), number(out)));
}

void RunPanel::finishRun()
{
    timer->stop();
    exitStatus = run->exitStatus();
    outputColumns = run->outputColumns();
    const double seconds = run->elapsedSeconds();
    const long long in = run->rowsIn();
    const long long out = run->rowsOut();
    run.reset();
    progressLabel->setText(QStringLiteral("%1: exit status %2; %3 in, %4 out in %5 s")
                               .arg(outcome(exitStatus))
                               .arg(exitStatus)
                               .arg(rowsText(in), rowsText(out))
                               .arg(seconds, 0, 'f', 1));
    progressLabel->setStyleSheet(exitStatus == 0 || exitStatus == 130 ? QString()
                                                                       : QStringLiteral("color: #b00020; font-weight: bold"));
    if (out > model->rowCount())
        rowsLabel->setText(QStringLiteral("The first %1 of %2 rows").arg(number(model->rowCount()), number(out)));
    else
        rowsLabel->setText(rowsText(out));
    fitColumns();
    inputEdit->setEnabled(true);
    chooseButton->setEnabled(true);
    rowsShown->setEnabled(true);
    emit runningChanged(false);
}

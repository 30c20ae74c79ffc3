// The run part of the editing window: the input file, how many rows to show,
// the progress of a run, the first rows of its output and its log lines.
// Functions returning bool return true when they worked.
#pragma once

#include "edit_run.h"

#include <QWidget>
#include <memory>

class LogFeed;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTableView;
class QTimer;
class RowTableModel;

class RunPanel : public QWidget {
    Q_OBJECT
public:
    RunPanel(const QString& inputPath, std::shared_ptr<LogFeed> log, QWidget* parent = nullptr);
    ~RunPanel() override;

    QString inputPath() const;
    void setInputPath(const QString& path);
    // Starts a run of the settings (the input and rows shown are the
    // panel's); false when one is running.
    bool start(EditRun::Settings settings);
    void stop();
    bool running() const { return run != nullptr; }
    // The exit status of the last run, -1 before the first.
    int lastExitStatus() const { return exitStatus; }
    // The columns each action of the last run handed on (see EditRun).
    const QVector<QStringList>& lastOutputColumns() const { return outputColumns; }

    // Lets the user pick the input file.
    void chooseInput();

signals:
    void runningChanged(bool running);
    void inputChanged(const QString& path);

private:
    void poll();
    void showLog();
    void showProgress();
    // Sizes the row table's columns to their content, within a bound.
    void fitColumns();
    void finishRun();

    std::shared_ptr<LogFeed> log;
    std::unique_ptr<EditRun> run;
    int exitStatus = -1;
    QVector<QStringList> outputColumns;
    int rowsShownLimit = 0;
    QLineEdit* inputEdit = nullptr;
    QPushButton* chooseButton = nullptr;
    QSpinBox* rowsShown = nullptr;
    QLabel* progressLabel = nullptr;
    QLabel* rowsLabel = nullptr;
    QTableView* table = nullptr;
    RowTableModel* model = nullptr;
    QPlainTextEdit* logView = nullptr;
    QTimer* timer = nullptr;
};

/*
 * Drives an action through a whole run on the calling thread and turns its output cells into typed
 * values that tests can compare. HarnessInput lays out the input rows as raw cells and hands them
 * to the action on pin 0. After each routine call a ready output row is decoded at once, before a
 * later call can overwrite its cells. Poison written over old input rows and reset row buffers
 * makes a cell that was kept too long show up in decodeCell, which run records as a trap. Stopper
 * supplies the stops that come from another thread.
 */
#include "action_harness.h"

#include "common/cells.h"
#include "host/main_ui.h"
#include "host/row_buffer.h"
#include "host/row_source.h"

#include <QMutex>
#include <QMutexLocker>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace harness {

// Only the field that belongs to the kind takes part, and values of different kinds are never
// equal: number(5) differs from integer(5).
bool Value::operator==(const Value& o) const
{
    if (kind != o.kind)
        return false;
    switch (kind) {
    case Null:
        return true;
    case Text:
        return text == o.text;
    case Number:
        // NaN differs from itself under ==, so two NaNs are matched explicitly; other numbers must
        // be exactly equal, with no tolerance.
        return (std::isnan(number) && std::isnan(o.number)) || number == o.number;
    case Integer:
        return integer == o.integer;
    }
    return false;
}

QString Value::toString() const
{
    switch (kind) {
    case Null:
        return QStringLiteral("NULL");
    case Text:
        return QLatin1Char('"') + text + QLatin1Char('"');
    case Number:
        // Seventeen significant digits tell any two different doubles apart, so 0.1 prints as
        // 0.10000000000000001.
        return QString::number(number, 'g', 17);
    case Integer:
        // The suffix separates integer 5, printed 5i, from number 5, printed 5.
        return QString::number(integer) + QLatin1Char('i');
    }
    return QString();
}

Value null() { return Value(); }
Value text(const QString& t)
{
    Value v;
    v.kind = Value::Text;
    v.text = t;
    return v;
}
Value number(double d)
{
    Value v;
    v.kind = Value::Number;
    v.number = d;
    return v;
}
Value integer(uint32_t i)
{
    Value v;
    v.kind = Value::Integer;
    v.integer = i;
    return v;
}

QStringList texts(const Row& row)
{
    QStringList out;
    for (const Value& v : row)
        out.append(v.kind == Value::Null ? QStringLiteral("<NULL>") : v.text);
    return out;
}

Column textColumn(const QString& name) { return Column{name, -1}; }
Column numberColumn(const QString& name) { return Column{name, cells::kNumberMeta}; }
Column integerColumn(const QString& name) { return Column{name, cells::kIntegerMeta}; }

QStringList RunResult::logTexts(int level) const
{
    QStringList texts;
    for (const LogLine& line : log)
        if (line.level == level)
            texts.append(line.text);
    return texts;
}

bool RunResult::logContains(const QString& part) const
{
    for (const LogLine& line : log)
        if (line.text.contains(part))
            return true;
    return false;
}

namespace {

// Compares as unsigned because plain char may be signed, and a byte of 0xDB would then read as
// -37. The caller must make sure that n bytes are readable.
bool allPoison(const char* p, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (static_cast<unsigned char>(p[i]) != RowBuffer::kPoisonByte)
            return false;
    return true;
}

// Input rows of pin 0; each row's cells live in memory of their own that is
// poisoned once the next row is handed out.
class HarnessInput : public RowSource {
public:
    HarnessInput(const QVector<Column>& columns, const QVector<Row>& rows) : rows(rows)
    {
        row.setNumberOfColumns(columns.size());
        for (int i = 0; i < columns.size(); ++i) {
            row.setColName(i, columns[i].name);
            row.setMetaType(i, MetaInfo(columns[i].metaType, -1));
            metas.append(columns[i].metaType);
        }
    }
    // Buffers of past rows are freed only here, so a pointer kept from an earlier row still reads
    // poison during the run instead of freed memory.
    ~HarnessInput() override
    {
        for (char* b : buffers)
            delete[] b;
    }

    OneRow* nextRow() override
    {
        // Done before the end check, so the last row is poisoned too when the action asks for more
        // and gets nullptr.
        if (!buffers.empty())
            std::memset(buffers.back(), RowBuffer::kPoisonByte, sizes.back() + kSlack);
        if (next >= rows.size())
            return nullptr;
        // value(i) gives a default Value, which is Null, when a row has fewer values than there
        // are columns.
        const Row& values = rows[next++];
        size_t total = 0;
        for (int i = 0; i < metas.size(); ++i)
            total += cellBytes(values.value(i), metas[i]);
        char* buffer = new char[total + kSlack];
        buffers.push_back(buffer);
        sizes.push_back(total);
        char* p = buffer;
        // The same OneRow is returned each time; only its cell pointers move to the new buffer.
        char** cellArray = row.getAllColForWrite();
        for (int i = 0; i < metas.size(); ++i) {
            // Cells are packed without alignment, hence the memcpy in writeCell. A null text, a
            // number and an integer start at offsets 0, 1 and 9; the total is 13 and 17 bytes are
            // allocated.
            cellArray[i] = p;
            p += writeCell(p, values.value(i), metas[i]);
        }
        return &row;
    }

private:
    // decodeCell looks at three bytes of a text cell, while a null text cell is one byte long and
    // may be the last in its buffer.
    static constexpr size_t kSlack = 4;

    // Must give the same size that writeCell returns for the same value, because the buffer is
    // allocated from this sum before any cell is written.
    static size_t cellBytes(const Value& v, int meta)
    {
        switch (cells::kindOfMeta(meta)) {
        case cells::Kind::Number:
            return 8;
        case cells::Kind::Integer:
            return 4;
        case cells::Kind::Text:
            break;
        }
        if (v.kind == Value::Null)
            return 1;
        uint32_t n = uint32_t(v.text.size());
        // The header's size depends on n + 1, and the text takes two bytes per UTF-16 code unit:
        // "ab" needs headerSize(3) + 4 bytes.
        return cells::headerSize(n + 1) + 2 * n;
    }

    static size_t writeCell(char* p, const Value& v, int meta)
    {
        switch (cells::kindOfMeta(meta)) {
        case cells::Kind::Number:
            // The column's type decides the layout, so a null number still fills eight bytes, with
            // a reserved pattern.
            if (v.kind == Value::Null)
                std::memcpy(p, cells::kNullNumber, 8);
            else
                std::memcpy(p, &v.number, 8);
            return 8;
        case cells::Kind::Integer:
            if (v.kind == Value::Null)
                std::memcpy(p, cells::kNullInteger, 4);
            else
                std::memcpy(p, &v.integer, 4);
            return 4;
        case cells::Kind::Text:
            break;
        }
        if (v.kind == Value::Null) {
            p[0] = cells::kNullText[0];
            return 1;
        }
        uint32_t n = uint32_t(v.text.size());
        cells::writeTextCell(p, v.text.constData(), n);
        return cells::headerSize(n + 1) + 2 * n;
    }

    QVector<Row> rows;
    int next = 0;
    OneRow row;
    QVector<int> metas;
    std::vector<char*> buffers;
    std::vector<size_t> sizes;
};

// Stops a run from another thread, as the host's stop button does.
class Stopper {
public:
    explicit Stopper(ActionItem* action) : action(action) {}
    // Ends a pending timer early and joins it, so no thread touches the action after this scope.
    ~Stopper()
    {
        {
            // Setting done under the lock keeps the waiting thread from missing the wake between
            // its test of done and its sleep.
            std::lock_guard<std::mutex> lock(mutex);
            done = true;
        }
        wake.notify_all();
        if (thread.joinable())
            thread.join();
    }
    void stopAfter(int ms)
    {
        if (thread.joinable())
            return;
        thread = std::thread([this, ms] {
            std::unique_lock<std::mutex> lock(mutex);
            // True means the run ended first and nothing is stopped; false means the time ran out.
            if (wake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return done; }))
                return;
            stop();
        });
    }

    // Stops from another thread and waits until that thread is done, so the
    // stop lands between two routine calls.
    void stopNow()
    {
        std::thread([this] { stop(); }).join();
    }

private:
    void stop()
    {
        // The status changes before the wake, so a woken thread that checks it finds Stopped.
        if (action->globalParameters)
            action->globalParameters->runStatus = GlobalParameters::Stopped;
        action->wakeAll();
    }

    ActionItem* action;
    std::thread thread;
    std::mutex mutex;
    std::condition_variable wake;
    bool done = false;
};

} // namespace

// Writes *poisoned on every path; a null pointer decodes as a null value, not as poison.
Value decodeCell(const char* cell, int metaType, bool* poisoned)
{
    *poisoned = false;
    if (!cell)
        return null();
    switch (cells::kindOfMeta(metaType)) {
    case cells::Kind::Number:
        if (allPoison(cell, 8)) {
            *poisoned = true;
            return null();
        }
        return cells::isNullNumber(cell) ? null() : number(cells::numberOf(cell));
    case cells::Kind::Integer:
        // The whole width must be poison, so an integer cell with only some 0xDB bytes is decoded
        // normally.
        if (allPoison(cell, 4)) {
            *poisoned = true;
            return null();
        }
        return cells::isNullInteger(cell) ? null() : integer(cells::integerOf(cell));
    case cells::Kind::Text:
        break;
    }
    // A poisoned header is one byte (0xDB: 90 code units of 0xDBDB, lone
    // surrogates that no real text holds). A poisoned cell may have been a
    // single byte: input buffers and RowBuffer blocks keep a few bytes of
    // room after their end for this look.
    if (allPoison(cell, 3)) {
        *poisoned = true;
        return null();
    }
    QString t = cells::textCellToString(cell);
    // Tests isNull, not isEmpty, so an empty but non-null string remains a Text value.
    return t.isNull() ? null() : text(t);
}

ActionHarness::ActionHarness()
{
    params.fileVersion = 4.11;
}

ActionHarness::~ActionHarness() = default;

void ActionHarness::setInput(const QVector<Column>& columns, const QVector<Row>& rows)
{
    inputColumns = columns;
    inputRows = rows;
}

RunResult ActionHarness::run(ActionItem* action, const RunOptions& options)
{
    RunResult result;
    // Log lines can arrive from threads other than the one running the action.
    QMutex logMutex;
    MainUI::setLogSink([&](int level, const QString& text) {
        QMutexLocker lock(&logMutex);
        result.log.append(LogLine{level, text});
    });
    RowBuffer::setPoisonOnReset(true);

    // Built anew for each run, so every run starts at the first input row.
    HarnessInput input(inputColumns, inputRows);
    action->setInputSource(0, &input);
    QStringList names;
    for (const Column& c : inputColumns)
        names.append(c.name);
    action->setKnownInputColumns(0, names);
    // Clears a Stopped status left by an earlier run.
    if (action->globalParameters)
        action->globalParameters->runStatus = GlobalParameters::Running;
    action->hasError = false;
    action->hasWarning = false;

    {
        // This scope reaches past close, so a timed stop may also land during init or close, and
        // the timer is joined before the final status is read.
        Stopper stopper(action);
        if (options.stopAfterMs >= 0)
            stopper.stopAfter(options.stopAfterMs);
        result.initResult = action->init();
        if (result.initResult == 0) {
            action->setComputeFunction();
            // Read again before each call, so the loop also ends when the action clears its
            // compute function.
            while (action->computeFunction) {
                char r = callComputeFunction(action);
                ++result.calls;
                // Checked before the return code, so a row delivered by the final call is still
                // collected.
                if (action->takeRowReady(0)) {
                    OneRow* out = action->getOutputRowForOutputPin(0);
                    if (result.rows.isEmpty()) {
                        result.columnNames = out->getColNamesDeep();
                        for (int i = 0; i < out->sz(); ++i)
                            result.metaTypes.append(out->getMetaType(i).type);
                    }
                    Row row;
                    const char* const* cellArray = out->cellArray();
                    for (int i = 0; i < out->sz(); ++i) {
                        bool poisoned = false;
                        row.append(decodeCell(cellArray[i], out->getMetaType(i).type, &poisoned));
                        // Only the first stale cell is reported. The row is not appended yet, so
                        // rows.size() is its zero-based index: the third output row is reported as
                        // row 2.
                        if (poisoned && result.trap.isEmpty())
                            result.trap = QStringLiteral("stale cell at output row %1, column %2")
                                              .arg(result.rows.size())
                                              .arg(out->colName(i));
                    }
                    result.rows.append(row);
                    // A stop does not leave the loop; the action must notice it and return
                    // non-zero or clear its compute function.
                    if (options.stopAfterRows >= 0 && result.rows.size() == options.stopAfterRows)
                        stopper.stopNow();
                }
                // Runs after calls that gave no row too, and after the last one, because it comes
                // before the return code check.
                if (options.afterCall)
                    options.afterCall(result);
                if (r != 0)
                    break;
                if (result.calls >= options.maxCalls) {
                    result.trap = QStringLiteral("too many calls");
                    break;
                }
            }
        }
        // Also after a failed init: the host always lets an action clean up.
        action->close();
    }
    // The shape of the output also when no row was produced.
    if (result.rows.isEmpty()) {
        OneRow* out = action->getOutputRowForOutputPin(0);
        result.columnNames = out->getColNamesDeep();
        for (int i = 0; i < out->sz(); ++i)
            result.metaTypes.append(out->getMetaType(i).type);
    }
    // The source is a local object, so the action must let go of it before run returns.
    action->setInputSource(0, nullptr);
    RowBuffer::setPoisonOnReset(false);
    // The sink refers to result and logMutex, both locals of this call, and must not outlive them.
    MainUI::setLogSink(nullptr);
    result.runStatus = action->globalParameters ? action->globalParameters->runStatus.load() : -1;
    result.hasError = action->hasError;
    result.hasWarning = action->hasWarning;
    return result;
}

// The caller owns *done and keeps it alive as long as the options are used; copies of the options
// share it. A flag that is already true suppresses act.
RunOptions onceAfterRows(size_t rows, std::function<void()> act, bool* done)
{
    RunOptions options;
    options.afterCall = [rows, act = std::move(act), done](const RunResult& r) {
        // With rows 3, calls that leave two rows do nothing, and the call that brings the third
        // sets the flag and then runs act.
        if (!*done && r.rows.size() >= rows) {
            *done = true;
            act();
        }
    };
    return options;
}

} // namespace harness

void PrintTo(const harness::Value& v, std::ostream* os)
{
    *os << v.toString().toStdString();
}

#include "writer_plan.h"

#include "host/cell_header.h"
#include "common/column_names.h"
#include "common/number_text.h"

#include "host/main_ui.h"
#include "host/one_row.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace {

// A number bound as text: room for its longest shortest text in UTF-16.
constexpr long long kNumberTextSlot = static_cast<long long>(2 * numbertext::kMaxFiniteNumberText);

// Characters of the longest number text a numeric column's text slot takes.
constexpr long long kNumberTextChars = 48;

// Target codes that take number cells in binary form, as Double or Integer. For a code not listed
// here chooseBind sends the same cells as text.
bool isNumericTarget(int t)
{
    switch (t) {
    case 2: case 4: case 6: case 21: case 22: case 68: case 100: case 101:
        return true;
    default:
        return false;
    }
}

// Target codes whose text slot gets four bytes per unit of described size, where other text gets
// two.
bool isDoubledSizeText(int t)
{
    switch (t) {
    case 11: case 15: case 23: case 24: case 94: case 95: case 108: case 110: case 112: case 113: case 114:
        return true;
    default:
        return false;
    }
}

// Compares in 64 bits and narrows afterwards, so a large byte count is not cut before the minimum
// is applied.
uint32_t atLeast(int minimum, long long bytes)
{
    return uint32_t(std::max<long long>(minimum, bytes));
}

// Logs a problem at level 1 and returns false: the plan failed.
[[nodiscard]] bool refuseMissing(const QString& name)
{
    MainUI::addLog(1, QStringLiteral("ERROR: column '%1' not found.\n").arg(name));
    return false;
}

// Returns false so that a caller can log and fail in one return statement.
[[nodiscard]] bool refuse(const char* text)
{
    MainUI::addLog(1, QLatin1String(text));
    return false;
}

// Columns between two looks at a stop while a plan is built.
const int kStopCheckEvery = 4096;

// The input's columns by name (the first of equal names, as the row finds
// them), and the plan being built from them.
class PlanBuilder {
public:
    PlanBuilder(const ColumnChoice& choice, const OneRow& input, WriterPlan* plan)
        : choice(choice), input(input), plan(plan)
    {
        const QStringList names = input.getColNamesDeep();
        indexes.reserve(names.size());
        for (int i = 0; i < names.size(); ++i) {
            if (!indexes.contains(names[i])) // the first of equal names, as the row finds it
                indexes.insert(names[i], i);
            // A stop here leaves the index partial and inputNames empty, so buildPlan asks
            // stopRequested() before it uses the builder.
            if (stop(i))
                return;
        }
        // Equal names stay in this list, unlike in indexes: for A, B, A it holds three names while
        // A maps to 0.
        inputNames = names;
    }

    bool stopRequested() const { return stopSeen; }
    // True now and then when the run was stopped.
    bool stop(int step)
    {
        // Asks at steps 4095, 8191 and so on, so a loop of fewer than 4096 steps does not ask at
        // all. A stop once seen stays seen, and an empty stopped function means the plan cannot be
        // stopped.
        if (!stopSeen && choice.stopped && step % kStopCheckEvery == kStopCheckEvery - 1)
            stopSeen = choice.stopped();
        return stopSeen;
    }
    bool hasInput(const QString& name) const { return indexes.contains(name); }
    // Callers make sure that the name is an input column; an unknown one would get index -1. Kind,
    // slot and placeholder keep their defaults until chooseBind sets them.
    void add(const QString& name)
    {
        BoundColumn c;
        c.input = indexes.value(name, -1);
        c.name = name;
        c.metaType = input.getMetaType(c.input).type;
        plan->columns.push_back(c);
    }

    // Both are references, so the settings and the row must outlive the builder; buildPlan keeps
    // it as a local for that reason.
    const ColumnChoice& choice;
    const OneRow& input;
    WriterPlan* plan;
    QStringList inputNames;

private:
    QHash<QString, int> indexes;
    bool stopSeen = false;
};

// Whether every name of names is an input column; logs the first missing.
// False also on a stop.
bool allFound(PlanBuilder& b, const QStringList& names)
{
    for (int i = 0; i < names.size(); ++i) {
        if (b.stop(i))
            return false;
        if (!b.hasInput(names[i]))
            return refuseMissing(names[i]);
    }
    return true;
}

// Binds the updated columns first and the keys after them. With input ID, A, B, key ID and all
// columns written, the plan is A, B, ID with nonKeyCount 2. Every check comes before the first
// add.
[[nodiscard]] bool bindUpdate(PlanBuilder& b)
{
    const ColumnChoice& choice = b.choice;
    if (choice.keys.isEmpty())
        return refuse("ERROR: no primary key?");
    // A hash set keeps the key test below constant in time, and so the whole plan linear in the
    // number of columns.
    QSet<QString> keys;
    keys.reserve(choice.keys.size());
    for (const QString& key : choice.keys)
        keys.insert(key);
    QStringList updates;
    if (choice.writeAllColumns) {
        for (int i = 0; i < b.inputNames.size(); ++i) {
            if (b.stop(i))
                return false;
            if (!keys.contains(b.inputNames[i]))
                updates.append(b.inputNames[i]);
        }
    } else {
        for (int i = 0; i < choice.updates.size(); ++i) {
            const QString& name = choice.updates[i];
            if (b.stop(i))
                return false;
            // Tested before hasInput: a key that is also listed as an update is dropped here, and
            // allFound below reports it if the input lacks it.
            if (keys.contains(name))
                continue;
            if (!b.hasInput(name))
                return refuseMissing(name);
            updates.append(name);
        }
    }
    if (!allFound(b, choice.keys))
        return false;
    // Reached when the columns to write are all keys; the SET list would be empty.
    if (updates.isEmpty())
        return refuse("ERROR: no column to update?");
    if (!acceptColumnNames(choice.allowStrangeChars, updates)
        || !acceptColumnNames(choice.allowStrangeChars, choice.keys))
        return false;
    b.plan->columns.reserve(size_t(updates.size() + choice.keys.size()));
    for (const QString& name : updates)
        b.add(name);
    for (const QString& key : choice.keys)
        b.add(key);
    // The split point for generatedStatement: positions 1 to nonKeyCount go into SET, the rest
    // into WHERE.
    b.plan->nonKeyCount = updates.size();
    return true;
}

// Binds the keys alone; writeAllColumns and the update list play no part.
[[nodiscard]] bool bindDelete(PlanBuilder& b)
{
    const ColumnChoice& choice = b.choice;
    if (!acceptColumnNames(choice.allowStrangeChars, choice.keys))
        return false;
    // Without a key the WHERE clause would have no condition.
    if (choice.keys.isEmpty())
        return refuse("ERROR: no primary key?");
    if (!allFound(b, choice.keys))
        return false;
    for (const QString& key : choice.keys)
        b.add(key);
    b.plan->nonKeyCount = 0;
    return true;
}

// Binds the input's columns or the listed ones, in that order. Keys get no special treatment: one
// that is not in the list taken is not inserted.
[[nodiscard]] bool bindInsert(PlanBuilder& b)
{
    const ColumnChoice& choice = b.choice;
    const QStringList inserted = choice.writeAllColumns ? b.inputNames : choice.updates;
    if (!acceptColumnNames(choice.allowStrangeChars, inserted))
        return false;
    if (!allFound(b, inserted))
        return false;
    if (inserted.isEmpty())
        return refuse("ERROR: no column to insert?");
    b.plan->columns.reserve(size_t(inserted.size()));
    for (const QString& name : inserted)
        b.add(name);
    b.plan->nonKeyCount = int(b.plan->columns.size());
    return true;
}

} // namespace

// An operation other than 1 or 2 is planned as an INSERT. The columns are emptied at the start and
// again on failure, so no partial plan is left behind; nonKeyCount is set just on success.
bool buildPlan(const ColumnChoice& choice, const OneRow& input, WriterPlan* plan)
{
    plan->columns.clear();
    PlanBuilder builder(choice, input, plan);
    bool built = !builder.stopRequested();
    if (built)
        built = choice.operation == 1 ? bindUpdate(builder)
                                      : choice.operation == 2 ? bindDelete(builder) : bindInsert(builder);
    if (!built)
        plan->columns.clear();
    return built;
}

void chooseBind(BoundColumn* c, oci::ub2 t, oci::ub2 size, int precision, int scale, bool isTime,
                const DateFormats& f)
{
    const cells::Kind input = cells::kindOfMeta(c->metaType);
    auto dateLike = [&](const QString& format, int code) {
        c->kind = input == cells::Kind::Number ? BindKind::NumberText
                                               : input == cells::Kind::Integer ? BindKind::IntegerText : BindKind::Text;
        long long bytes = 2LL * format.size() + 18;
        // Numbers formatted as text need their room whatever the format.
        if (c->kind == BindKind::NumberText)
            bytes = std::max(bytes, kNumberTextSlot);
        else if (c->kind == BindKind::IntegerText)
            bytes = std::max(bytes, 22LL);
        c->slot = atLeast(f.minimumBind, bytes);
        c->placeholder = code;
    };
    if (t == 12 || t == 156 || t == 184) {
        if (isTime)
            dateLike(f.time, 185);
        else
            dateLike(f.date, 12);
        return;
    }
    if (t == 185 || t == 186)
        return dateLike(f.time, 185);
    if (t == 187 || t == 188 || t == 232)
        return dateLike(f.dateTime, 187);

    c->placeholder = t;
    if (input == cells::Kind::Number) {
        c->kind = isNumericTarget(t) ? BindKind::Double : BindKind::NumberText;
        c->slot = c->kind == BindKind::Double ? 8 : int(kNumberTextSlot);
        return;
    }
    if (input == cells::Kind::Integer) {
        c->kind = isNumericTarget(t) ? BindKind::Integer : BindKind::IntegerText;
        c->slot = c->kind == BindKind::Integer ? 4 : 22;
        return;
    }
    c->kind = BindKind::Text;
    long long bytes;
    if (isDoubledSizeText(t)) {
        bytes = 4LL * ((size + 1) & ~1);
    } else if (isNumericTarget(t)) {
        // Text for a number: room for any of NUMBER's 40 digits with sign,
        // point and exponent (a binary float's data size, 4 or 8, says
        // nothing about its text), more where the precision asks for it.
        c->kind = BindKind::TextForNumber;
        bytes = 2LL * kNumberTextChars;
        if (t == 2 && precision > 0)
            bytes = std::max(bytes, 2LL * std::max(precision + scale + 3, precision + 3));
    } else {
        bytes = 2LL * size;
    }
    // Slots are at most 16 bits wide; one that would hold nothing holds one
    // code unit, so a value is sent cut rather than as NULL.
    c->slot = atLeast(f.minimumBind, bytes) & 0xFFFFu;
    if (c->slot == 0)
        c->slot = 2;
}

// The position is filled in before the format, so a percent sign in the format is not taken for a
// marker.
QString placeholderText(int p, int code, const DateFormats& f)
{
    if (code == 12)
        return QStringLiteral("TO_DATE(:%1,'%2')").arg(p).arg(f.date);
    if (code == 185)
        return QStringLiteral("TO_DATE(:%1,'%2')").arg(p).arg(f.time);
    if (code == 187)
        return QStringLiteral("TO_TIMESTAMP(:%1,'%2')").arg(p).arg(f.dateTime);
    return QStringLiteral(":%1").arg(p);
}

// Names are listed in bind order, so the nth described column belongs to the nth entry of the
// plan.
QString describeQuery(const WriterPlan& plan, const QString& table)
{
    QStringList names;
    for (const BoundColumn& c : plan.columns)
        names.append(quoteIdentifier(c.name));
    return QStringLiteral("SELECT ") + names.join(QLatin1Char(',')) + QStringLiteral(" FROM ") + table;
}

// Run chooseBind on the columns first, since their placeholder codes shape the text. For columns
// A, B, ID with nonKeyCount 2 and plain binds, an UPDATE sets A to :1 and B to :2 where ID equals
// :3.
QString generatedStatement(int operation, const WriterPlan& plan, const QString& table, const DateFormats& f)
{
    const auto& cols = plan.columns;
    // p is the 1-based bind position, hence the minus one into the vector.
    auto ph = [&](int p) { return placeholderText(p, cols[size_t(p - 1)].placeholder, f); };
    auto q = [&](int p) { return quoteIdentifier(cols[size_t(p - 1)].name); };
    const int total = int(cols.size());
    QString sql;
    if (operation == 1 || operation == 2) {
        // For a DELETE the WHERE part starts at position 1, as all bound columns are keys.
        const int n = operation == 1 ? plan.nonKeyCount : 0;
        if (operation == 1) {
            sql = QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ");
            for (int i = 1; i <= n; ++i) {
                if (i > 1)
                    sql += QLatin1Char(',');
                sql += q(i) + QLatin1Char('=') + ph(i);
            }
        } else {
            sql = QStringLiteral("DELETE FROM ") + table;
        }
        sql += QStringLiteral(" WHERE ((");
        for (int p = n + 1; p <= total; ++p) {
            if (p > n + 1)
                sql += QStringLiteral(")AND(");
            // Each condition has its own parentheses: two keys give ((K1=:1)AND(K2=:2)).
            sql += q(p) + QLatin1Char('=') + ph(p);
        }
        sql += QStringLiteral("))");
        return sql;
    }
    sql = QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (");
    for (int p = 1; p <= total; ++p)
        sql += (p > 1 ? QStringLiteral(",") : QString()) + q(p);
    sql += QStringLiteral(") VALUES (");
    for (int p = 1; p <= total; ++p)
        sql += (p > 1 ? QStringLiteral(",") : QString()) + ph(p);
    sql += QLatin1Char(')');
    return sql;
}

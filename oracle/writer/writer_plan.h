// What the writer binds: the columns it writes in bind order, how each is
// bound (kind, slot size, placeholder) from its described target type and its
// input cells, and the statement texts. Functions returning bool return true
// when they worked.
#pragma once

#include "oracle/oci_api.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class OneRow;

// Text cells bound for a numeric column are TextForNumber: never sent cut.
enum class BindKind { Double, Integer, NumberText, IntegerText, Text, TextForNumber };

struct BoundColumn {
    int input = -1;      // index of the input column
    QString name;
    BindKind kind = BindKind::Text;
    uint32_t slot = 0;   // bytes of one row's value
    int placeholder = 0; // type code for the placeholder: 12, 185, 187 or the target type
    int metaType = -1;   // of the input column
};

struct WriterPlan {
    std::vector<BoundColumn> columns;
    int nonKeyCount = 0; // leading bound columns that are not keys
};

// What the first call chooses from: the writer's settings, expanded.
struct ColumnChoice {
    int operation = 0;
    bool writeAllColumns = true;
    bool allowStrangeChars = false;
    QStringList keys;
    QStringList updates;
    // Asked now and then while a wide input is planned: true stops the plan.
    std::function<bool()> stopped;
};

// Chooses and checks the bound columns of the operation from the input row,
// in time linear in the number of columns; true when they are chosen, else
// logs the first problem at level 1 and returns false. A stop returns false
// without a message.
[[nodiscard]] bool buildPlan(const ColumnChoice& choice, const OneRow& input, WriterPlan* plan);

struct DateFormats {
    QString date;
    QString dateTime;
    QString time;
    int minimumBind = 0;
};

// Sets kind, slot and placeholder of a column from its described target.
void chooseBind(BoundColumn* column, oci::ub2 targetType, oci::ub2 dataSize, int precision, int scale, bool isTime,
                const DateFormats& formats);

// The placeholder of bind position p (1-based).
QString placeholderText(int position, int typeCode, const DateFormats& formats);

// "SELECT" of the bound columns, for describing them.
QString describeQuery(const WriterPlan& plan, const QString& table);
// The generated INSERT, UPDATE or DELETE.
QString generatedStatement(int operation, const WriterPlan& plan, const QString& table, const DateFormats& formats);

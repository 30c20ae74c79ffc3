#include "bad_data_log.h"

namespace cobolaccess {

void BadDataLog::reset(BadData policy_, size_t columns)
{
    policy = policy_;
    warned.assign(columns, false);
    records = 0;
    lastRecord = 0;
    finished = false;
    pending.clear();
}

void BadDataLog::note(uint64_t record, uint32_t index, const std::string& why)
{
    if (record != lastRecord) {
        ++records;
        lastRecord = record;
    }
    if (index >= warned.size() || warned[index])
        return;
    warned[index] = true;
    if (!pending.empty())
        pending += '\n';
    pending += why;
    pending += policy == BadData::Skip ? ": the record is left out (bad-data = skip)"
                                       : ": the value is NULL (bad-data = null)";
    pending += "; later records with bad data in this column are only counted";
}

void BadDataLog::finish()
{
    if (finished || records == 0)
        return;
    finished = true;
    if (!pending.empty())
        pending += '\n';
    const std::string n = std::to_string(records) + (records == 1 ? " record" : " records");
    pending += policy == BadData::Skip ? "bad-data = skip: " + n + " left out, holding fields that could not be decoded"
                                       : "bad-data = null: " + n + " with fields that could not be decoded, read as NULL";
}

bool BadDataLog::take(std::string* text)
{
    if (pending.empty())
        return false;
    text->swap(pending);
    pending.clear();
    return true;
}

} // namespace cobolaccess

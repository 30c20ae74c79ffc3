// What bad-data = null and bad-data = skip tell the caller, so that no value
// or record is lost silently: one warning a column (at the first record whose
// bytes in it hold no value) and, at the end of the data, how many records
// were read so.
#pragma once

#include "layout.h"

#include <cstdint>
#include <string>
#include <vector>

namespace cobolaccess {

class BadDataLog {
public:
    void reset(BadData policy, size_t columns);
    // Column index of record number could not be decoded, for the reason why
    // (which names the record, the column and the field).
    void note(uint64_t record, uint32_t index, const std::string& why);
    // The end of the data: the count of the records noted.
    void finish();
    // The warnings not yet taken, one a line; false when there are none.
    bool take(std::string* text);

private:
    BadData policy = BadData::Fail;
    std::vector<bool> warned;
    uint64_t records = 0;
    uint64_t lastRecord = 0;
    bool finished = false;
    std::string pending;
};

} // namespace cobolaccess

// Records of a data file, read through one buffer: fixed-length records, or
// lines (line sequential) padded with blanks to the record size.
#pragma once

#include "com_abi.h"
#include "layout.h"

#include <string>
#include <vector>

namespace cobolaccess {

class RecordFile {
public:
    RecordFile() = default;
    ~RecordFile();
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;

    bool open(const std::string& path, Organization organization, Alphabet alphabet, uint32_t recordSize,
              std::string* error);
    void close();
    // S_OK: record() holds the next record (recordSize bytes, valid until the
    // next call); S_FALSE: no more records; COBOL_E_BADDATA or
    // COBOL_E_DATAFILE with the reason in *error.
    HRESULT next(std::string* error);
    const uint8_t* record() const { return current; }
    uint64_t recordNumber() const { return number; }

private:
    // Makes at least want bytes available from pos (fewer at the end of the
    // file); false on a read error.
    bool fill(size_t want, std::string* error);

    int fd = -1;
    Organization organization = Organization::Fixed;
    uint8_t blank = ' ';
    uint32_t recordSize = 0;
    std::vector<uint8_t> buffer;
    size_t pos = 0; // first unread byte
    size_t end = 0; // end of the bytes read
    bool atEof = false;
    std::vector<uint8_t> line; // a line record padded to recordSize
    const uint8_t* current = nullptr;
    uint64_t number = 0; // records read so far
};

} // namespace cobolaccess

// Records of a data file, read through one buffer: fixed-length records (of
// the layout's size, or as long as their tables or a length field make
// them), lines (line sequential) padded with blanks to the record size, or
// variable-length records behind record (and block) descriptor words.
// Functions returning bool return true when they worked.
#pragma once

#include "com_abi.h"
#include "layout.h"
#include "record_view.h"

#include <string>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

namespace cobolaccess {

class RecordFile {
public:
    RecordFile() = default;
    ~RecordFile();
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;

    // layout and options are kept by reference and must outlive the reading.
    bool open(const std::string& path, const FddOptions& options, const Layout& layout, std::string* error);
    void close();
    // S_OK: record() holds the next record (length() bytes, valid until the
    // next call) and view() its counts; S_FALSE: no more records;
    // COBOL_E_BADDATA or COBOL_E_DATAFILE with the reason in *error.
    HRESULT next(std::string* error);
    const uint8_t* record() const { return current; }
    size_t length() const { return currentLength; }
    const RecordView& view() const { return counts; }
    uint64_t recordNumber() const { return number; }

    // How the file's bytes are read: read(2), or a stand-in a test puts here
    // to make a read fail part way through the file.
    using ReadFunction = ssize_t (*)(int fd, void* buffer, size_t size);
    void setReadFunction(ReadFunction f) { readBytes = f; }

private:
    // Makes at least want bytes available from pos (fewer at the end of the
    // data); false on a read error.
    bool fill(size_t want, std::string* error);
    HRESULT nextFixed(uint64_t recordNo, std::string* error);
    HRESULT nextLine(uint64_t recordNo, std::string* error);
    HRESULT nextVariable(uint64_t recordNo, std::string* error);
    HRESULT bad(std::string* error, const std::string& why);

    int fd = -1;
    std::string path;
    ReadFunction readBytes = &::read;
    const FddOptions* options = nullptr;
    const Layout* layout = nullptr;
    uint8_t blank = ' ';
    uint32_t recordSize = 0;
    bool measured = false; // fixed records whose length their bytes give
    std::vector<uint8_t> buffer;
    size_t pos = 0; // first unread byte
    size_t end = 0; // end of the bytes read
    bool atEof = false;
    uint64_t left = 0;       // bytes of data not yet read (up to the end offset)
    uint64_t blockLeft = 0;  // bytes of the current block not yet taken
    std::vector<uint8_t> line; // a line record padded to recordSize
    const uint8_t* current = nullptr;
    size_t currentLength = 0;
    RecordView counts;
    uint64_t number = 0; // records read so far
};

} // namespace cobolaccess

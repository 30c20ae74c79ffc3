// Reading records: the buffer holds at least two records (or one line of the
// longest length allowed), refilled with what was left moved to its front.
#include "record_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace cobolaccess {

namespace {
constexpr size_t kBufferSize = 1 << 20;
}

RecordFile::~RecordFile() { close(); }

bool RecordFile::open(const std::string& path, Organization organization_, Alphabet alphabet, uint32_t size,
                      std::string* error)
{
    close();
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *error = "cannot open the data file " + path + ": " + std::strerror(errno);
        return false;
    }
    organization = organization_;
    blank = alphabet == Alphabet::Ebcdic ? 0x40 : 0x20;
    recordSize = size;
    // Room for two records, or a line of a record, "\r\n" and one byte more
    // (to tell a line that is too long).
    buffer.resize(std::max<size_t>(kBufferSize, size_t(size) * 2 + 8));
    line.assign(size, blank);
    pos = end = 0;
    atEof = false;
    number = 0;
    current = nullptr;
    return true;
}

void RecordFile::close()
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
    current = nullptr;
}

bool RecordFile::fill(size_t want, std::string* error)
{
    if (end - pos >= want || atEof)
        return true;
    std::memmove(buffer.data(), buffer.data() + pos, end - pos);
    end -= pos;
    pos = 0;
    while (end < want && !atEof) {
        const ssize_t got = ::read(fd, buffer.data() + end, buffer.size() - end);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            *error = std::string("cannot read the data file: ") + std::strerror(errno);
            return false;
        }
        if (got == 0)
            atEof = true;
        end += size_t(got);
    }
    return true;
}

HRESULT RecordFile::next(std::string* error)
{
    current = nullptr;
    if (fd < 0)
        return COBOL_E_NORECORD;
    const uint64_t recordNo = number + 1;
    if (organization == Organization::Fixed) {
        if (!fill(recordSize, error))
            return COBOL_E_DATAFILE;
        const size_t have = end - pos;
        if (have == 0)
            return S_FALSE;
        if (have < recordSize) {
            *error = "record " + std::to_string(recordNo) + " is short: the file ends after " +
                     std::to_string(have) + " of its " + std::to_string(recordSize) + " bytes";
            pos = end;
            return COBOL_E_BADDATA;
        }
        current = buffer.data() + pos;
        pos += recordSize;
        number = recordNo;
        return S_OK;
    }
    // Line sequential: the line, without "\n" (or "\r\n"), padded with blanks.
    const size_t longest = size_t(recordSize) + 2;
    if (!fill(longest + 1, error))
        return COBOL_E_DATAFILE;
    if (end == pos)
        return S_FALSE;
    const uint8_t* start = buffer.data() + pos;
    const size_t look = std::min(end - pos, longest + 1);
    const uint8_t* nl = static_cast<const uint8_t*>(std::memchr(start, '\n', look));
    size_t length;
    if (nl) {
        length = size_t(nl - start);
        pos += length + 1;
    } else if (end - pos <= longest && atEof) {
        length = end - pos; // the last line without its "\n"
        pos = end;
    } else {
        *error = "record " + std::to_string(recordNo) + " is a line longer than the record's " +
                 std::to_string(recordSize) + " bytes";
        pos = end;
        return COBOL_E_BADDATA;
    }
    if (length && start[length - 1] == '\r')
        --length;
    if (length > recordSize) {
        *error = "record " + std::to_string(recordNo) + " is a line of " + std::to_string(length) +
                 " bytes, longer than the record's " + std::to_string(recordSize);
        return COBOL_E_BADDATA;
    }
    std::memcpy(line.data(), start, length);
    std::memset(line.data() + length, blank, recordSize - length);
    current = line.data();
    number = recordNo;
    return S_OK;
}

} // namespace cobolaccess

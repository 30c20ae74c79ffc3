// Reading records: the buffer holds at least two records (or one line of the
// longest length allowed), refilled with what was left moved to its front.
// Descriptor words are read as a mainframe transfer keeps them: a 16-bit
// length then two zero bytes, a block's length of 31 bits when its top bit
// is set.
#include "record_file.h"

#include "byte_reader.h"
#include "field_decoder.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cobolaccess {

namespace {
constexpr size_t kBufferSize = 1 << 20;
constexpr size_t kLongest = size_t(1) << 24; // a record of a length field
constexpr HRESULT kSkip = 2;                  // a record of no type the FDD names, skipped

std::string hexWord(const uint8_t* b)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02X %02X %02X %02X", b[0], b[1], b[2], b[3]);
    return text;
}
// An indexed file of the kind a PC COBOL system writes starts with a header
// record: a record header whose first nibble is 3 (a system record), the
// bytes 00 3E at offset 36, and the organisation at offset 39 (2: indexed).
// Its records, behind index blocks and headers of their own, cannot be read
// as sequential records.
bool startsAsIndexedFile(int fd)
{
    uint8_t b[40];
    const ssize_t got = pread(fd, b, sizeof b, 0);
    return got == ssize_t(sizeof b) && b[0] >> 4 == 3 && b[36] == 0x00 && b[37] == 0x3E && b[39] == 2;
}

} // namespace

RecordFile::~RecordFile() { close(); }

bool RecordFile::open(const std::string& path_, const FddOptions& options_, const Layout& layout_, std::string* error)
{
    close();
    path = path_;
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *error = "cannot open the data file " + path + ": " + std::strerror(errno);
        return false;
    }
    if (options_.fileStartOffset == 0 && startsAsIndexedFile(fd)) {
        *error = "the data file " + path + " is an indexed file: unload it as a sequential file first";
        close();
        return false;
    }
    options = &options_;
    layout = &layout_;
    blank = options->alphabet == Alphabet::Ebcdic ? 0x40 : 0x20;
    recordSize = layout->recordSize;
    measured = options->organization == Organization::Fixed &&
               (layout->lengthField >= 0 || (options->variableSizeOccurs && !layout->tables.empty()));
    left = ~uint64_t(0);
    struct stat st;
    if (options->fileStartOffset || options->fileEndOffset) {
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            *error = "the data file " + path + " is not a file whose size is known, as its offsets need";
            close();
            return false;
        }
        const uint64_t size = uint64_t(st.st_size);
        if (options->fileStartOffset + options->fileEndOffset > size) {
            *error = "the data file " + path + " has " + std::to_string(size) +
                     " bytes, fewer than its start and end offsets leave out";
            close();
            return false;
        }
        left = size - options->fileStartOffset - options->fileEndOffset;
        if (lseek(fd, off_t(options->fileStartOffset), SEEK_SET) < 0) {
            *error = "cannot read the data file " + path + ": " + std::strerror(errno);
            close();
            return false;
        }
    }
    // Room for two records, or a line of a record, "\r\n" and one byte more
    // (to tell a line that is too long), or a record of the longest
    // descriptor word.
    buffer.resize(std::max<size_t>(kBufferSize, size_t(recordSize) * 2 + 8));
    line.assign(recordSize, blank);
    pos = end = 0;
    atEof = false;
    blockLeft = 0;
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
    if (want > buffer.size())
        buffer.resize(want);
    std::memmove(buffer.data(), buffer.data() + pos, end - pos);
    end -= pos;
    pos = 0;
    while (end < want && !atEof) {
        const size_t room = size_t(std::min<uint64_t>(buffer.size() - end, left));
        const ssize_t got = room ? readBytes(fd, buffer.data() + end, room) : 0;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            // Any error but the end of the data ends the reading: the records
            // after it are not known to be absent.
            *error = "cannot read the data file " + path + " at record " + std::to_string(number + 1) + ": " +
                     std::strerror(errno);
            pos = end = 0;
            atEof = true;
            return false;
        }
        if (got == 0)
            atEof = true;
        end += size_t(got);
        left -= uint64_t(got);
    }
    return true;
}

HRESULT RecordFile::bad(std::string* error, const std::string& why)
{
    *error = "record " + std::to_string(number + 1) + " " + why;
    pos = end;
    atEof = true;
    return COBOL_E_BADDATA;
}

HRESULT RecordFile::next(std::string* error)
{
    current = nullptr;
    if (fd < 0)
        return COBOL_E_NORECORD;
    for (;;) {
        const uint64_t recordNo = number + 1;
        HRESULT hr;
        switch (options->organization) {
        case Organization::Fixed:
            hr = nextFixed(recordNo, error);
            break;
        case Organization::LineSequential:
            hr = nextLine(recordNo, error);
            break;
        default:
            hr = nextVariable(recordNo, error);
            break;
        }
        if (hr == S_OK && !measured) {
            size_t length;
            hr = measureRecord(*layout, *options, current, currentLength, recordNo, &counts, &length, error);
            if (hr == S_FALSE)
                hr = kSkip;
        }
        if (hr == kSkip) {
            number = recordNo;
            continue;
        }
        if (hr != S_OK) {
            current = nullptr;
            return hr;
        }
        number = recordNo;
        counts.number = recordNo;
        return S_OK;
    }
}

HRESULT RecordFile::nextFixed(uint64_t recordNo, std::string* error)
{
    if (!fill(recordSize, error))
        return COBOL_E_DATAFILE;
    const size_t have = end - pos;
    if (have == 0)
        return S_FALSE;
    size_t length = recordSize;
    bool skip = false;
    if (measured) {
        // The record's own bytes give its length: its tables' counts, or a
        // length field.
        const HRESULT hr = measureRecord(*layout, *options, buffer.data() + pos, have, recordNo, &counts, &length,
                                         error);
        if (hr != S_OK && hr != S_FALSE) {
            pos = end;
            atEof = true;
            return hr;
        }
        skip = hr == S_FALSE;
        if (layout->lengthField >= 0) {
            const FieldLayout& f = layout->fields[size_t(layout->lengthField)];
            const uint32_t at = f.offset - counts.shift[f.shiftIndex];
            int64_t value = 0;
            std::string why;
            if (uint64_t(at) + f.size > have)
                return bad(error, "is short: the file ends before its length field " + f.name);
            if (wholeNumber(f, ByteReader(buffer.data() + pos, have), at, *options, &value, &why) != S_OK)
                return bad(error, "has no length: " + why);
            const int64_t total = value + options->recordLengthAdjustment;
            if (total < int64_t(at + f.size) || total > int64_t(kLongest))
                return bad(error, "has the length " + std::to_string(total) + " by its field " + f.name +
                                      ", which does not hold the field itself");
            length = size_t(total);
            if (!fill(length, error))
                return COBOL_E_DATAFILE;
        }
    }
    const uint8_t* record = ByteReader(buffer.data() + pos, end - pos).span(0, length);
    if (!record) {
        *error = "record " + std::to_string(recordNo) + " is short: the file ends after " +
                 std::to_string(end - pos) + " of its " + std::to_string(length) + " bytes";
        pos = end;
        return COBOL_E_BADDATA;
    }
    current = record;
    currentLength = length;
    pos += length;
    return skip ? kSkip : S_OK;
}

HRESULT RecordFile::nextLine(uint64_t recordNo, std::string* error)
{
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
    currentLength = recordSize;
    return S_OK;
}

HRESULT RecordFile::nextVariable(uint64_t, std::string* error)
{
    const bool blocked = options->organization == Organization::VariableBlocked;
    while (blocked && blockLeft == 0) {
        if (!fill(4, error))
            return COBOL_E_DATAFILE;
        const size_t have = end - pos;
        if (have == 0)
            return S_FALSE;
        const uint8_t* b = ByteReader(buffer.data() + pos, have).span(0, 4);
        if (!b)
            return bad(error, "cannot start: the file ends inside a block descriptor word");
        int64_t length;
        if (b[0] & 0x80)
            length = int64_t(b[0] & 0x7F) << 24 | int64_t(b[1]) << 16 | int64_t(b[2]) << 8 | b[3];
        else if (b[2] == 0 && b[3] == 0)
            length = int64_t(b[0]) << 8 | b[1];
        else
            return bad(error, "cannot start: the block descriptor word " + hexWord(b) + " is none");
        length += options->bdwAdjustment;
        if (length < 4)
            return bad(error, "cannot start: the block descriptor word " + hexWord(b) + " gives a length of " +
                                  std::to_string(length) + ", less than its own 4 bytes");
        pos += 4;
        blockLeft = uint64_t(length) - 4;
    }
    if (!fill(4, error))
        return COBOL_E_DATAFILE;
    const size_t have = end - pos;
    if (have == 0) {
        if (blocked)
            return bad(error, "is missing: the file ends " + std::to_string(blockLeft) + " bytes before its block");
        return S_FALSE;
    }
    const uint8_t* b = ByteReader(buffer.data() + pos, have).span(0, 4);
    if (!b)
        return bad(error, "is cut: the file ends inside its record descriptor word");
    const bool little = options->rdwByteOrder == ByteOrder::Little;
    if (little ? (b[0] | b[1]) != 0 : (b[2] | b[3]) != 0)
        return bad(error, "has no record descriptor word: " + hexWord(b) + " is none");
    const int64_t length = (little ? int64_t(b[3]) << 8 | b[2] : int64_t(b[0]) << 8 | b[1]) + options->rdwAdjustment;
    if (length < 4)
        return bad(error, "has the record descriptor word " + hexWord(b) + ", a length of " + std::to_string(length) +
                              ", less than its own 4 bytes");
    if (blocked && uint64_t(length) > blockLeft)
        return bad(error, "has a length of " + std::to_string(length) + " bytes, more than the " +
                              std::to_string(blockLeft) + " left in its block");
    if (!fill(size_t(length), error))
        return COBOL_E_DATAFILE;
    const uint8_t* whole = ByteReader(buffer.data() + pos, end - pos).span(0, size_t(length));
    if (!whole)
        return bad(error, "is short: its descriptor word gives " + std::to_string(length) +
                              " bytes, the file ends after " + std::to_string(end - pos));
    current = whole + 4;
    currentLength = size_t(length) - 4;
    pos += size_t(length);
    if (blocked)
        blockLeft -= uint64_t(length);
    return S_OK;
}

} // namespace cobolaccess

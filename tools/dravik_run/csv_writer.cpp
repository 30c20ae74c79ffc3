#include "csv_writer.h"

#include "common/number_text.h"
#include "utf8.h"

#include "host/one_row.h"
#include "host/text_cell.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

namespace {

constexpr size_t kBufferSize = 1024 * 1024;

using cells::unitAt;

// Whether a text must be quoted to read back the same.
bool needsQuotes(const char* units, size_t count, bool header)
{
    if (count == 0)
        return true; // "" is the empty text; an unquoted empty field is NULL
    // A byte order mark opening the first header name would be taken for the
    // file's own.
    if (header && unitAt(units, 0) == 0xFEFF)
        return true;
    for (size_t i = 0; i < count; ++i) {
        uint16_t u = unitAt(units, i);
        if (u == ',' || u == '"' || u == '\n' || u == '\r')
            return true;
    }
    return false;
}

// The output a signal handler writes out before the program ends.
std::atomic<CsvWriter*> openOutput{nullptr};

enum Holder { Nobody = 0, Writer = 1, Handler = 2 };

long threadId()
{
    return long(::syscall(SYS_gettid));
}

// The handler has the buffer and ends the program: this thread waits for it.
[[noreturn]] void waitForTheEnd()
{
    for (;;)
        ::pause();
}

} // namespace

CsvWriter::CsvWriter() : buffer(kBufferSize)
{
    data.store(buffer.data());
}

CsvWriter::~CsvWriter()
{
    CsvWriter* self = this;
    openOutput.compare_exchange_strong(self, nullptr);
    if (ownFd && fd >= 0)
        ::close(fd);
}

void CsvWriter::claimBuffer()
{
    holderThread.store(threadId());
    if (holder.exchange(Writer) == Handler)
        waitForTheEnd();
}

void CsvWriter::releaseBuffer()
{
    if (holder.exchange(Nobody) == Handler) {
        handedBack.store(true);
        waitForTheEnd();
    }
}

void CsvWriter::writeOutBeforeExit()
{
    CsvWriter* w = openOutput.load();
    if (!w)
        return;
    const int was = w->holder.exchange(Handler);
    if (was == Writer) {
        // The writer is writing or resizing the buffer: on another thread it
        // lets go at once; interrupted on this one it never will.
        if (w->holderThread.load() == threadId())
            return;
        const timespec pause = {0, 10 * 1000 * 1000};
        for (int i = 0; i < 300 && !w->handedBack.load(); ++i)
            ::nanosleep(&pause, nullptr);
        if (!w->handedBack.load())
            return;
    }
    const char* bytes = w->data.load();
    size_t n = w->wholeRows.load();
    while (n > 0) {
        const ssize_t done = ::write(w->fd, bytes, n);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return;
        bytes += done;
        n -= size_t(done);
    }
}

bool CsvWriter::open(const QString& path, QString* errorText)
{
    if (path.isEmpty() || path == QLatin1String("-")) {
        fd = 1;
        ownFd = false;
        openOutput.store(this);
        return true;
    }
    fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        *errorText = QStringLiteral("cannot create \"%1\": %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    ownFd = true;
    openOutput.store(this);
    return true;
}

bool CsvWriter::fail(const QString& text)
{
    if (!hasFailed) {
        hasFailed = true;
        error = text;
    }
    return false;
}

bool CsvWriter::writeOut(const char* data, size_t n)
{
    while (n > 0) {
        ssize_t done = ::write(fd, data, n);
        if (done < 0) {
            if (errno == EINTR)
                continue;
            return fail(QStringLiteral("cannot write the output: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
        }
        data += done;
        n -= size_t(done);
    }
    return true;
}

bool CsvWriter::flush()
{
    if (hasFailed)
        return false;
    claimBuffer();
    size_t n = used;
    used = 0;
    const bool ok = writeOut(buffer.data(), n);
    wholeRows.store(0);
    releaseBuffer();
    return ok;
}

bool CsvWriter::ensure(size_t n)
{
    if (buffer.size() - used >= n)
        return true;
    if (!flush())
        return false;
    if (buffer.size() >= n)
        return true;
    // Only a header name can ask for more (values longer than the buffer are
    // written in pieces).
    claimBuffer();
    bool ok = true;
    try {
        buffer.resize(n);
    } catch (const std::bad_alloc&) {
        ok = fail(QStringLiteral("not enough memory for an output buffer of %1 bytes").arg(n));
    }
    data.store(buffer.data());
    releaseBuffer();
    return ok;
}

bool CsvWriter::putText(const char* units, size_t count, bool header)
{
    const bool quoted = needsQuotes(units, count, header);
    if (utf8::maxEncodedSize(count) + 3 > buffer.size() - used)
        return putLongText(units, count, quoted);
    char* out = buffer.data() + used;
    if (quoted)
        *out++ = '"';
    out = utf8::encode(units, count, out, quoted);
    if (quoted)
        *out++ = '"';
    used = size_t(out - buffer.data());
    return true;
}

bool CsvWriter::putLongText(const char* units, size_t count, bool quoted)
{
    // A value larger than the buffer goes out in pieces: its size never asks
    // for memory. A piece never ends between the two units of a pair.
    const size_t piece = buffer.size() / 3 - 2;
    if (quoted)
        buffer[used++] = '"';
    while (count > 0) {
        size_t n = std::min(count, piece);
        if (n < count && (unitAt(units, n - 1) & 0xFC00) == 0xD800)
            --n;
        if (buffer.size() - used < utf8::maxEncodedSize(n) + 1 && !flush())
            return false;
        used = size_t(utf8::encode(units, n, buffer.data() + used, quoted) - buffer.data());
        units += 2 * n;
        count -= n;
    }
    if (used == buffer.size() && !flush())
        return false;
    if (quoted)
        buffer[used++] = '"';
    return true;
}

bool CsvWriter::writeHeader(const OneRow& row)
{
    hasHeader = true;
    const int n = row.sz();
    kinds.resize(n);
    for (int i = 0; i < n; ++i) {
        const int meta = row.getMetaType(i).type;
        kinds[i] = cells::kindOfMeta(meta);
        QString name = row.colName(i);
        if (kinds[i] == cells::Kind::Number)
            name += QStringLiteral(":number");
        else if (kinds[i] == cells::Kind::Integer)
            name += QStringLiteral(":integer");
        if (!ensure(utf8::maxEncodedSize(size_t(name.size())) + 3))
            return false;
        if (i > 0)
            buffer[used++] = ',';
        if (!putText(reinterpret_cast<const char*>(name.utf16()), size_t(name.size()), true))
            return false;
    }
    if (!ensure(1))
        return false;
    buffer[used++] = '\n';
    wholeRows.store(used);
    return true;
}

bool CsvWriter::writeRow(const OneRow& row)
{
    if (hasFailed)
        return false;
    const int n = kinds.size();
    if (row.sz() != n)
        return fail(QStringLiteral("the output rows changed from %1 to %2 columns").arg(n).arg(row.sz()));
    const char* const* cellArray = row.cellArray();
    for (int i = 0; i < n; ++i) {
        const char* cell = cellArray[i];
        switch (kinds[i]) {
        case cells::Kind::Text: {
            const char* units = nullptr;
            uint32_t count = 0;
            bool isNull = !cell || !cells::textOf(cell, &units, &count);
            if (!ensure(isNull ? 1 : std::min(utf8::maxEncodedSize(count) + 3, buffer.size())))
                return false;
            if (i > 0)
                buffer[used++] = ',';
            if (!isNull && !putText(units, count, false))
                return false;
            break;
        }
        case cells::Kind::Number:
            if (!ensure(numbertext::kMaxNumberText + 1))
                return false;
            if (i > 0)
                buffer[used++] = ',';
            if (cell && !cells::isNullNumber(cell))
                used = size_t(numbertext::formatNumber(cells::numberOf(cell), buffer.data() + used) - buffer.data());
            break;
        case cells::Kind::Integer:
            if (!ensure(numbertext::kMaxNumberText + 1))
                return false;
            if (i > 0)
                buffer[used++] = ',';
            if (cell && !cells::isNullInteger(cell))
                used = size_t(numbertext::formatInteger(cells::integerOf(cell), buffer.data() + used) - buffer.data());
            break;
        }
    }
    if (!ensure(1))
        return false;
    buffer[used++] = '\n';
    wholeRows.store(used, std::memory_order_release);
    return true;
}

bool CsvWriter::close()
{
    bool ok = flush();
    // Everything is written: a handler from now on has nothing to write.
    CsvWriter* self = this;
    openOutput.compare_exchange_strong(self, nullptr);
    if (ownFd && fd >= 0) {
        if (::close(fd) != 0 && ok)
            ok = fail(QStringLiteral("cannot write the output: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
        fd = -1;
    }
    return ok && !hasFailed;
}

// Fuzz target: dravik-run's CSV reader over fuzzer-chosen bytes, read in
// small pieces. The rows it accepts are written as CSV again; that text must
// read back without error and write out the same.
#include "tools/dravik_run/csv_reader.h"
#include "tools/dravik_run/csv_writer.h"

#include "host/main_ui.h"

#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// A file in memory holding the bytes; its path for the reader and writer.
struct MemoryFile {
    int fd;
    explicit MemoryFile(const void* data, size_t size) : fd(memfd_create("csv", MFD_CLOEXEC))
    {
        if (fd < 0 || (size && ::write(fd, data, size) != ssize_t(size)))
            abort();
    }
    ~MemoryFile() { ::close(fd); }
    QString path() const { return QStringLiteral("/proc/self/fd/%1").arg(fd); }
    std::string contents() const
    {
        std::string text(size_t(lseek(fd, 0, SEEK_END)), '\0');
        if (pread(fd, &text[0], text.size(), 0) != ssize_t(text.size()))
            abort();
        return text;
    }
};

// Reads the file and writes what it accepts to out; false when the reader
// failed.
bool copy(const MemoryFile& in, const MemoryFile& out, size_t readSize)
{
    GlobalParameters parameters;
    parameters.runStatus = GlobalParameters::Running;
    CsvReader reader(&parameters, readSize);
    CsvWriter writer;
    QString error;
    if (!reader.open(in.path(), &error) || !writer.open(out.path(), &error))
        abort();
    QString scratch;
    while (OneRow* row = reader.nextRow()) {
        if (!writer.headerWritten() && !writer.writeHeader(*row))
            abort();
        for (int i = 0; i < row->sz(); ++i)
            row->col(i, scratch);
        if (!writer.writeRow(*row))
            abort();
    }
    if (!writer.headerWritten() && reader.shape().sz() > 0)
        writer.writeHeader(reader.shape());
    if (!writer.close())
        abort();
    return !reader.failed();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    MainUI::setLogSink([](int, const QString&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const size_t readSize = 1 + data[0] % 32;
    MemoryFile input(data + 1, size - 1);
    MemoryFile first(nullptr, 0);
    copy(input, first, readSize);
    MemoryFile second(nullptr, 0);
    const std::string written = first.contents();
    if (written.empty())
        return 0; // nothing accepted: no header to read back
    if (!copy(first, second, 7)) {
        std::fprintf(stderr, "what the writer wrote does not read back:\n%s\n", written.c_str());
        abort();
    }
    if (second.contents() != written) {
        std::fprintf(stderr, "the second copy differs:\n%s\n---\n%s\n", written.c_str(), second.contents().c_str());
        abort();
    }
    return 0;
}

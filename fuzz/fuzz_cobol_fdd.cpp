// Fuzz target: the COBOL component's FDD reader on a fuzzer-chosen file; a
// file it accepts names a data file and a copybook.
#include "fdd_file.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

using namespace cobolaccess;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    // The reader opens a path: the bytes go to a file in memory.
    static const int fd = memfd_create("fdd", 0);
    if (fd < 0)
        abort();
    if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != ssize_t(size))
        abort();
    const std::string path = "/proc/self/fd/" + std::to_string(fd);

    FddOptions options;
    std::string error;
    if (readFddFile(path, &options, &error)) {
        if (options.dataPath.empty() || options.copybookPath.empty())
            abort();
    } else if (error.empty()) {
        abort();
    }
    return 0;
}

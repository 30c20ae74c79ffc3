/*
 * Provides room for one batch of lines: a memory file mapped with the head in front of them, or a
 * plain malloc block without the head when any step of that fails. seal cuts the file to the
 * filled part so that a reader meets its end there, and reopen must come before lines past the cut
 * are written again.
 */
#include "writer_batch_buffer.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// All pages taken now: a later write into the mapping cannot fail for want
// of memory (it would end the process).
bool reserve(int fd, size_t size)
{
    int r;
    while ((r = ::posix_fallocate(fd, 0, off_t(size))) == EINTR) {
    }
    return r == 0;
}

} // namespace

bool WriterBatchBuffer::allocate(const QByteArray& head, size_t size)
{
    release();
    headSize = size_t(head.size());
    // At least one byte, because mmap refuses a length of zero: an empty head with size 0 gives a
    // total of 1.
    const size_t total = headSize + (size ? size : 1);
    fd = ::memfd_create("dravik-batch", MFD_CLOEXEC);
    if (fd >= 0) {
        void* m = MAP_FAILED;
        if (::ftruncate(fd, off_t(total)) == 0 && reserve(fd, total))
            m = ::mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (m != MAP_FAILED) {
            map = static_cast<char*>(m);
            mapSize = total;
            std::memcpy(map, head.constData(), headSize);
            start = map + headSize;
            return true;
        }
        ::close(fd);
        fd = -1;
    }
    start = static_cast<char*>(std::malloc(size ? size : 1));
    return start != nullptr;
}

void WriterBatchBuffer::release()
{
    // With a mapping, start points inside it and must not reach free.
    if (map) {
        ::munmap(map, mapSize);
        map = nullptr;
    } else {
        std::free(start);
    }
    start = nullptr;
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

bool WriterBatchBuffer::seal(size_t used)
{
    return ::ftruncate(fd, off_t(headSize + used)) == 0;
}

bool WriterBatchBuffer::reopen()
{
    return ::ftruncate(fd, off_t(mapSize)) == 0 && reserve(fd, mapSize);
}

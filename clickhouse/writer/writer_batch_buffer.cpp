#include "writer_batch_buffer.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// What a batch takes at first; it grows by doubling.
constexpr size_t kFirstRoom = 1 << 20;

} // namespace

bool WriterBatchBuffer::allocate(const QByteArray& head, size_t capacity)
{
    release();
    headSize = size_t(head.size());
    limit = capacity;
    const size_t total = headSize + (capacity ? capacity : 1);
    fd = ::memfd_create("dravik-batch", MFD_CLOEXEC);
    if (fd >= 0) {
        void* m = MAP_FAILED;
        if (::ftruncate(fd, off_t(total)) == 0)
            m = ::mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (m != MAP_FAILED) {
            map = static_cast<char*>(m);
            mapSize = total;
            start = map + headSize;
            if (reserve(std::min(limit, kFirstRoom))) {
                std::memcpy(map, head.constData(), headSize);
                return true;
            }
            release();
            return false;
        }
        ::close(fd);
        fd = -1;
    }
    // Plain memory: pages are only taken when the lines reach them.
    start = static_cast<char*>(std::malloc(capacity ? capacity : 1));
    usable = start ? capacity : 0;
    return start != nullptr;
}

// Takes the pages of the memory file for the first lineBytes bytes of
// lines now: a later write into the mapping then cannot fail for want of
// memory (which would end the process).
bool WriterBatchBuffer::reserve(size_t lineBytes)
{
    int r;
    while ((r = ::posix_fallocate(fd, 0, off_t(headSize + lineBytes))) == EINTR) {
    }
    if (r != 0)
        return false;
    usable = lineBytes;
    return true;
}

bool WriterBatchBuffer::grow()
{
    if (fd < 0 || usable >= limit)
        return false;
    return reserve(std::min(limit, std::max(usable * 2, kFirstRoom)));
}

void WriterBatchBuffer::release()
{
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
    limit = usable = 0;
}

bool WriterBatchBuffer::seal(size_t used)
{
    return ::ftruncate(fd, off_t(headSize + used)) == 0;
}

bool WriterBatchBuffer::reopen()
{
    return ::ftruncate(fd, off_t(mapSize)) == 0 && reserve(usable);
}

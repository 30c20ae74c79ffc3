#include "bounded_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace cobolaccess {

bool readBoundedFile(const std::string& path, const char* what, size_t most, std::string* text, std::string* error)
{
    text->clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *error = std::string("cannot open the ") + what + " " + path + ": " + std::strerror(errno);
        return false;
    }
    char chunk[65536];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            *error = std::string("cannot read the ") + what + " " + path + ": " + std::strerror(errno);
            ::close(fd);
            return false;
        }
        if (got == 0)
            break;
        if (text->size() + size_t(got) > most) {
            *error = std::string("the ") + what + " " + path + " is larger than " + std::to_string(most >> 20) +
                     " MiB: it is not one";
            ::close(fd);
            text->clear();
            return false;
        }
        text->append(chunk, size_t(got));
    }
    ::close(fd);
    if (text->compare(0, 3, "\xEF\xBB\xBF") == 0)
        text->erase(0, 3); // a UTF-8 byte order mark
    return true;
}

} // namespace cobolaccess

#include "batch/output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#if !defined(_WIN32)
#include <fcntl.h>
#include <unistd.h>
#endif

namespace rhox::batch {

void HoldClosedStandardStreams() {
#if !defined(_WIN32)
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // Opened the other way round: reading from a closed standard input
        // and writing to a closed standard output or error still fail.
        const int held = open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
        if (held >= 0 && held != fd) {
            dup2(held, fd);
            close(held);
        }
    }
#endif
}

bool WriteOutput(std::string_view data) {
    const size_t size = static_cast<size_t>(data.size());
    int err = 0;
    errno = 0;
    if (std::fwrite(data.data(), 1, size, stdout) != size) err = errno;
    errno = 0;
    if (std::fflush(stdout) != 0 && err == 0) err = errno;
    if (err == 0 && !std::ferror(stdout)) return true;
    std::fprintf(stderr, "rhox-batch: write error%s%s\n", err ? ": " : "", err ? std::strerror(err) : "");
    return false;
}

}  // namespace rhox::batch

/*
 * Opens, reads and closes inputs by file descriptor, with one branch for Windows and one for POSIX
 * systems. open_input has to come first: it records whether the descriptor is a regular file,
 * which lets input_would_wait answer without asking the system, and whether it is owned, which
 * keeps close_input from closing standard input.
 */
#include "input.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#ifndef NOMINMAX
#define NOMINMAX  // std::min, not the macro
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace nelfp {

bool open_input(const char* path, InputFile& input) {
    input = InputFile{};
    if (std::strcmp(path, "-") == 0) {
        input.fd = 0;
#ifdef _WIN32
        // In text mode the C runtime would turn CR LF into LF and take a Ctrl-Z for the end, which
        // would corrupt packed bytes.
        _setmode(0, _O_BINARY);
#endif
    } else {
#ifdef _WIN32
        input.fd = _open(path, _O_RDONLY | _O_BINARY);
#else
        input.fd = open(path, O_RDONLY | O_CLOEXEC);  // NOLINT(cppcoreguidelines-pro-type-vararg)
#endif
        if (input.fd < 0) {
            return false;
        }
        input.owned = true;
    }
#ifdef _WIN32
    input.regular = GetFileType(reinterpret_cast<HANDLE>(_get_osfhandle(input.fd))) == FILE_TYPE_DISK;
#else
    struct stat info {};
    const bool known = fstat(input.fd, &info) == 0;
    input.regular = known && S_ISREG(info.st_mode);
    if (known && S_ISDIR(info.st_mode)) {
        // Named as cat and grep name it, before any read.
        close_input(input);
        // Set after close_input, because closing may itself change errno.
        errno = EISDIR;
        return false;
    }
#endif
    return true;
}

void close_input(InputFile& input) {
    if (input.owned) {
#ifdef _WIN32
        _close(input.fd);
#else
        close(input.fd);
#endif
    }
    input = InputFile{};
}

std::ptrdiff_t read_input(const InputFile& input, char* into, std::size_t size) {
#ifdef _WIN32
    // _read returns an int, so a larger request is cut to what that can count; the caller gets a
    // short read.
    const auto most = static_cast<unsigned>(std::min<std::size_t>(size, std::numeric_limits<int>::max()));
    return _read(input.fd, into, most);
#else
    for (;;) {
        const ssize_t got = read(input.fd, into, size);
        if (got >= 0 || errno == EINTR) {
            if (got >= 0) {
                return got;
            }
            continue;
        }
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            return -1;
        }
        // Standard input left non-blocking by whoever shares it: wait for it.
        pollfd wanted{input.fd, POLLIN, 0};
        // Waits without a time limit. The result can be ignored, since the loop goes back to read,
        // which reports any error itself.
        poll(&wanted, 1, -1);
    }
#endif
}

bool input_would_wait(const InputFile& input) {
    if (input.regular) {
        return false;
    }
#ifdef _WIN32
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(input.fd));
    if (GetFileType(handle) == FILE_TYPE_PIPE) {
        DWORD available = 0;
        // A failed peek, as on a pipe whose writer has gone, counts as not waiting, so the next
        // read finds the end or the error.
        return PeekNamedPipe(handle, nullptr, 0, nullptr, &available, nullptr) != 0 && available == 0;
    }
    return true;
#else
    pollfd wanted{input.fd, POLLIN, 0};
    // With a zero timeout poll returns at once, and 0 means nothing is ready. A hang-up or an
    // error gives another result, as a read would not wait then.
    return poll(&wanted, 1, 0) == 0;
#endif
}

bool output_is_a_terminal() {
#ifdef _WIN32
    return _isatty(1) != 0;
#else
    return isatty(1) != 0;
#endif
}

}  // namespace nelfp

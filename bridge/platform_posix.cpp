/*
 * Wraps the system calls behind platform.h for POSIX. The signal handler only stores a number that
 * stop_signal returns, so the program has to poll for it. The lock belongs to an open descriptor,
 * not to the file's existence, so a lock file left by an earlier run refuses nobody. Where
 * TCP_CORK or glibc is absent, the matching function does nothing.
 */
#include "platform.h"

#include <csignal>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

volatile sig_atomic_t caught = 0;

void note(int n)
{
    caught = n;
}

} // namespace

void stop_on_signals()
{
    struct sigaction sa {};
    sa.sa_handler = note;
    sigemptyset(&sa.sa_mask);
    // Without SA_RESTART a blocking call can return with EINTR, which gives a waiting program the
    // chance to look at stop_signal.
    sa.sa_flags = 0;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    signal(SIGPIPE, SIG_IGN);
}

int stop_signal()
{
    return caught;
}

std::string absolute_path(const std::string &path)
{
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved))
        return resolved;
    // realpath fails on a path that does not exist; from here on text is only joined, so ".." and
    // links stay in it.
    if (!path.empty() && path[0] == '/')
        return path;
    char here[PATH_MAX];
    return getcwd(here, sizeof here) ? std::string(here) + "/" + path : path;
}

std::string lock_file(const std::string &path)
{
    // Held by the open descriptor until the process ends (never closed).
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return std::string("cannot make its lock: ") + strerror(errno);
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Kept now, since pread and close may change errno.
        int err = errno;
        char pid[32] = {0};
        ssize_t n = pread(fd, pid, sizeof pid - 1, 0);
        close(fd);
        if (err == EWOULDBLOCK)
            return std::string("in use by another bridge") + (n > 0 ? std::string(" (process ") + pid + ")" : "");
        return std::string("cannot lock it: ") + strerror(err);
    }
    char pid[32];
    // The file is emptied before this is written, as 99 over 1234 would read 9934. If writing
    // fails the lock is still held, so the result is "" too.
    int len = snprintf(pid, sizeof pid, "%ld", static_cast<long>(getpid()));
    // The process's number, for the refusal of another: not needed for the lock.
    if (ftruncate(fd, 0) != 0 || pwrite(fd, pid, static_cast<size_t>(len), 0) < 0)
        return "";
    return "";
}

void hold_writes(int socket, bool hold)
{
    int on = hold ? 1 : 0;
#ifdef TCP_CORK
    setsockopt(socket, IPPROTO_TCP, TCP_CORK, &on, sizeof on);
#else
    (void)socket;
    (void)on;
#endif
}

void give_back_memory()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

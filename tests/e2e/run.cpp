/*
 * Forks the program with its standard streams redirected, feeds it the input, and gathers output
 * and errors until both pipes end or the deadline passes. Input normally comes from a rewound
 * temporary file, or in non-blocking mode from a pipe fed byte by byte. The child is reaped in
 * every normal return, so the outcome carries its exit status or its signal.
 */
#include "run.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The input goes through an unlinked temporary file, so that a child
// that stops reading early never blocks us.
int input_fd(const std::string &input)
{
    FILE *f = tmpfile();
    fwrite(input.data(), 1, input.size(), f);
    fflush(f);
    // The duplicate keeps the unlinked file alive after fclose, but shares its offset, which the
    // write left at the end; hence the rewind.
    int fd = dup(fileno(f));
    fclose(f);
    lseek(fd, 0, SEEK_SET);
    return fd;
}

} // namespace

Outcome run(const std::string &input, const RunOptions &opt)
{
    Outcome r;
    int in = input_fd(input);
    int out[2], err[2], slow[2];
    if (pipe(out) != 0 || pipe(err) != 0 || pipe(slow) != 0)
        abort();
    if (opt.nonblocking) {
        close(in);
        in = slow[0];
        // The flag belongs to the open pipe end, so it survives fork, dup2 and exec into the
        // child; our writing end stays blocking.
        fcntl(in, F_SETFL, fcntl(in, F_GETFL) | O_NONBLOCK);
    }
    if (opt.slow_nonblocking_out)
        fcntl(out[1], F_SETFL, fcntl(out[1], F_GETFL) | O_NONBLOCK);
    pid_t pid = fork();
    if (pid == 0) {
        // An ignored signal stays ignored across exec, so both cases are set explicitly instead of
        // inherited from the test process.
        signal(SIGPIPE, opt.ignore_sigpipe ? SIG_IGN : SIG_DFL);
        if (opt.close_stdin)
            close(0);
        else if (opt.stdin_path)
            dup2(open(opt.stdin_path, O_RDONLY), 0);
        else
            dup2(in, 0);
        if (opt.stdout_path) {
            int fd = open(opt.stdout_path, O_WRONLY);
            dup2(fd, 1);
        } else {
            dup2(out[1], 1);
        }
        dup2(err[1], 2);
        // A leftover copy of the input pipe's writing end would keep the child from ever seeing
        // end of input.
        for (int fd = 3; fd < 64; ++fd)
            close(fd);
        std::vector<char *> argv{const_cast<char *>(DIPSTICK)};
        for (const std::string &a : opt.args)
            argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execv(DIPSTICK, argv.data());
        _exit(127);
    }
    // While we hold a writing end, reading the output pipes would never report their end.
    close(in);
    close(out[1]);
    close(err[1]);
    if (opt.nonblocking) {
        // Each byte after a pause, so that the child finds nothing to read
        // time and again; then the end of input.
        for (char c : input) {
            usleep(2000);
            if (write(slow[1], &c, 1) != 1)
                break;
        }
    }
    close(slow[1]);
    if (!opt.nonblocking)
        close(slow[0]);
    // The clock starts after the slow feeding, so those pauses don't use up the allowance.
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(opt.seconds);
    struct pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string *dest[2] = {&r.out, &r.err};
    int open_fds = 2;
    while (open_fds > 0) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            r.timed_out = true;
            kill(pid, SIGKILL);
            break;
        }
        if (poll(fds, 2, static_cast<int>(left.count())) < 0 && errno != EINTR)
            break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            char buf[65536];
            if (i == 0 && opt.slow_nonblocking_out)
                usleep(1000);   // a reader that takes 4 KB a millisecond
            ssize_t n = read(fds[i].fd, buf, i == 0 && opt.slow_nonblocking_out ? 4096 : sizeof buf);
            if (n > 0)
                dest[i]->append(buf, static_cast<size_t>(n));
            // The limit is checked after a whole read, so more bytes than asked for may be kept; 0
            // means no limit.
            bool enough = i == 0 && opt.read_limit && r.out.size() >= opt.read_limit;
            if (n <= 0 || enough) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open_fds;
            }
        }
    }
    for (auto &p : fds)
        if (p.fd >= 0)
            close(p.fd);
    // After its output is closed the child must still end by itself.
    int st = 0;
    for (;;) {
        // Polling without blocking keeps the deadline in force; after a kill the loop goes round
        // again to reap the child.
        pid_t w = waitpid(pid, &st, WNOHANG);
        if (w == pid)
            break;
        if (std::chrono::steady_clock::now() > end) {
            r.timed_out = true;
            kill(pid, SIGKILL);
        }
        usleep(1000);
    }
    if (WIFEXITED(st))
        r.status = WEXITSTATUS(st);
    else if (WIFSIGNALED(st))
        r.signal = WTERMSIG(st);
    return r;
}

Outcome run_args(const std::vector<std::string> &args)
{
    RunOptions o;
    o.args = args;
    return run("", o);
}

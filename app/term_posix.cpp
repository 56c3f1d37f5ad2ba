#include "term.h"

#include <cerrno>
#include <cstdint>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/select.h>
#include <termios.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Signals whose usual effect ends or stops the process; the last three
// stop it (job control).
const int sigs[] = {SIGINT,  SIGTERM,   SIGHUP,  SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE,
                    SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGTSTP, SIGTTIN, SIGTTOU};
const int nsigs = sizeof sigs / sizeof sigs[0];

bool stops(int sig) { return sig == SIGTSTP || sig == SIGTTIN || sig == SIGTTOU; }

struct termios saved;              // the settings found, taken only outside key mode
int raw_fd = -1;                   // the terminal while it is in key mode, else -1
volatile sig_atomic_t caught;
struct sigaction old_actions[nsigs];
struct sigaction ours;
sigset_t all_sigs;

const int esc = 27;
const int follow_ms = 50;          // how long the rest of an escape sequence may take

void on_signal(int sig) { caught = sig; }

// Calls f (a termios call) until it succeeds or fails for another reason
// than an interruption; with `heed`, an interruption by one of our signals
// ends it too, so that the signal is taken at once.
template <class F> bool retried(F f, bool heed)
{
    int r;
    do
        r = f();
    while (r != 0 && errno == EINTR && !(heed && caught));
    return r == 0;
}

// The only restore of the saved settings; safe to call at any time, and
// after a failure the terminal still counts as in key mode. Our signals
// are blocked meanwhile, so nothing interrupts it and a background
// process may restore too; an interruption from elsewhere is retried.
void restore()
{
    if (raw_fd < 0)
        return;
    sigset_t old;
    sigprocmask(SIG_BLOCK, &all_sigs, &old);
    if (retried([] { return tcsetattr(raw_fd, TCSANOW, &saved); }, false))
        raw_fd = -1;
    sigprocmask(SIG_SETMASK, &old, nullptr);
}

void setup()
{
    static bool done;
    if (done)
        return;
    done = true;
    sigemptyset(&all_sigs);
    for (int s : sigs)
        sigaddset(&all_sigs, s);
    ours.sa_handler = on_signal;
    sigemptyset(&ours.sa_mask);
    ours.sa_flags = 0;   // no restart: a blocked wait returns with EINTR
    atexit(restore);
}

// A signal that was ignored stays ignored.
void catch_signals()
{
    for (int i = 0; i < nsigs; ++i) {
        sigaction(sigs[i], nullptr, &old_actions[i]);
        if (old_actions[i].sa_handler != SIG_IGN)
            sigaction(sigs[i], &ours, nullptr);
    }
}

void release_signals()
{
    for (int i = 0; i < nsigs; ++i)
        sigaction(sigs[i], &old_actions[i], nullptr);
}

// Stops as the signal would have without us, the terminal restored; returns
// once continued.
void stop_now(int sig)
{
    int i = 0;
    while (sigs[i] != sig)
        ++i;
    sigaction(sig, &old_actions[i], nullptr);
    raise(sig);
    sigaction(sig, &ours, nullptr);
}

// Key mode: no echo, no line editing, one byte at a time; output
// processing and signal keys stay. The settings are saved only while the
// terminal is not in key mode, so a failed restore never makes the key
// mode the one restored at exit.
bool enter_key_mode(int fd)
{
    if (raw_fd < 0 && !retried([fd] { return tcgetattr(fd, &saved); }, true))
        return false;
    struct termios t = saved;
    t.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    if (!retried([fd, &t] { return tcsetattr(fd, TCSANOW, &t); }, true))
        return false;
    raw_fd = fd;
    return true;
}

// Waits for a byte on fd for up to ms milliseconds (-1: no limit) with our
// signals let through only while waiting, so that none is lost between
// the test and the wait. 1 ready, 0 timed out, -1 interrupted by one of
// ours (caught says which) or failed.
int wait_byte(int fd, int ms)
{
    sigset_t old;
    sigprocmask(SIG_BLOCK, &all_sigs, &old);
    int r = -1;
    while (!caught) {
        fd_set set;
        FD_ZERO(&set);
        FD_SET(fd, &set);
        struct timespec ts = {ms / 1000, (ms % 1000) * 1000000L};
        r = pselect(fd + 1, &set, nullptr, nullptr, ms < 0 ? nullptr : &ts, &old);
        if (r >= 0 || errno != EINTR)
            break;
    }
    if (caught)
        r = -1;
    sigprocmask(SIG_SETMASK, &old, nullptr);
    return r;
}

// One byte from the terminal: the byte, EOF at its end, key_error, or EOF
// with `caught` set when a signal came first. ms limits the wait.
int read_byte(int fd, int ms = -1)
{
    for (;;) {
        int w = wait_byte(fd, ms);
        if (w == 0)
            return EOF;
        if (w < 0)
            return caught ? EOF : key_error;
        unsigned char c;
        ssize_t n = read(fd, &c, 1);
        if (n == 1)
            return c;
        if (n == 0)
            return EOF;
        if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)
            return key_error;
    }
}

// The bytes a terminal sends together after ESC belong to the same key:
// a CSI (ESC [ parameters final) or SS3 (ESC O final) sequence, or the one
// character of Alt and a key.
void skip_sequence(int fd)
{
    int c = read_byte(fd, follow_ms);
    if (c == '[') {
        do
            c = read_byte(fd, follow_ms);
        while (c >= 0x20 && c < 0x40);   // parameter and intermediate bytes
    } else if (c == 'O') {
        read_byte(fd, follow_ms);
    }
}

int terminal_key(int fd)
{
    bool keyed = enter_key_mode(fd);
    int c = caught ? EOF : read_byte(fd);
    int err = errno;
    if (keyed && !caught && c >= 0) {
        cc_t eof = saved.c_cc[VEOF];
        if (c == esc)
            skip_sequence(fd);
        else if (eof != _POSIX_VDISABLE && c == eof)
            c = EOF;
    }
    restore();
    errno = err;
    return c;
}

} // namespace

bool term_wait(FILE *in, int err)
{
    if (err != EAGAIN && err != EWOULDBLOCK)
        return false;
    struct pollfd p = {fileno(in), POLLIN, 0};
    while (poll(&p, 1, -1) < 0)
        if (errno != EINTR)
            return false;
    return true;
}

bool term_is(FILE *in)
{
    int fd = fileno(in);
    return fd >= 0 && isatty(fd);
}

int term_key(FILE *in)
{
    int fd = fileno(in);
    setup();
    caught = 0;
    catch_signals();
    int c;
    for (;;) {
        c = terminal_key(fd);
        int sig = caught;
        if (!stops(sig))
            break;
        caught = 0;
        stop_now(sig);
    }
    int err = errno;
    release_signals();
    if (caught)
        raise(caught);
    errno = err;
    return c;
}

// POSIX streams write their bytes as given.
void term_exact(FILE *) {}

namespace {

// Writes all of buf to the descriptor in c, waiting while it is full;
// what it wrote, or 0 after a failure (errno then says why).
ssize_t write_all(void *c, const char *buf, size_t n)
{
    int fd = static_cast<int>(reinterpret_cast<intptr_t>(c));
    size_t done = 0;
    while (done < n) {
        ssize_t w = write(fd, buf + done, n - done);
        if (w > 0) {
            done += static_cast<size_t>(w);
            continue;
        }
        if (w < 0 && errno == EINTR)
            continue;
        if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            struct pollfd p = {fd, POLLOUT, 0};
            if (poll(&p, 1, -1) >= 0 || errno == EINTR)
                continue;
        }
        return static_cast<ssize_t>(done);
    }
    return static_cast<ssize_t>(done);
}

} // namespace

bool term_waiting(FILE *in)
{
#if defined(__GLIBC__)
    if (in->_IO_read_ptr < in->_IO_read_end)   // what stdio has read ahead
        return false;
#endif
    int fd = fileno(in);
    if (fd < 0)
        return false;
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 0) == 0;
}

FILE *term_output(FILE *out)
{
    int fd = fileno(out);
    int flags = fd < 0 ? -1 : fcntl(fd, F_GETFL);
    if (flags < 0 || !(flags & O_NONBLOCK))
        return out;
    cookie_io_functions_t io = {nullptr, write_all, nullptr, nullptr};
    FILE *f = fopencookie(reinterpret_cast<void *>(static_cast<intptr_t>(fd)), "w", io);
    return f ? f : out;
}

std::vector<std::string> term_args(int argc, char **argv)
{
    return std::vector<std::string>(argv + 1, argv + argc);
}

int term_run_beside(const char *program, int argc, char **argv)
{
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return -1;
    self[n] = 0;
    std::string path(self);
    size_t slash = path.rfind('/');
    path = (slash == std::string::npos ? std::string(".") : path.substr(0, slash)) + "/" + program;
    std::vector<char *> args;
    args.push_back(const_cast<char *>(path.c_str()));
    for (int i = 1; i < argc; ++i)
        args.push_back(argv[i]);
    args.push_back(nullptr);
    execv(path.c_str(), args.data());
    return -1;
}

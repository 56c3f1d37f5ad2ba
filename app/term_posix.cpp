#include "term.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <termios.h>
#include <unistd.h>

namespace {

const int sigs[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
const int nsigs = sizeof sigs / sizeof sigs[0];

struct termios saved;
int raw_fd = -1;                  // the terminal while it is raw, else -1
volatile sig_atomic_t caught;
struct sigaction old_actions[nsigs];

// The only caller of tcsetattr for restoring; safe to call at any time.
void restore()
{
    if (raw_fd >= 0 && tcsetattr(raw_fd, TCSANOW, &saved) == 0)
        raw_fd = -1;
}

void on_signal(int sig) { caught = sig; }

// sa_flags 0: no restart, so the blocked read returns with EINTR. A
// signal that was ignored stays ignored.
void catch_signals()
{
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    for (int i = 0; i < nsigs; ++i) {
        sigaction(sigs[i], nullptr, &old_actions[i]);
        if (old_actions[i].sa_handler != SIG_IGN)
            sigaction(sigs[i], &sa, nullptr);
    }
}

void release_signals()
{
    for (int i = 0; i < nsigs; ++i)
        sigaction(sigs[i], &old_actions[i], nullptr);
}

bool enter_raw(int fd)
{
    static bool registered;
    if (tcgetattr(fd, &saved) != 0)
        return false;
    if (!registered)
        registered = atexit(restore) == 0;
    struct termios t = saved;
    t.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    if (tcsetattr(fd, TCSANOW, &t) != 0)
        return false;
    raw_fd = fd;
    return true;
}

// One byte from the terminal; other signals that interrupt the read are
// retried.
int read_key(FILE *in)
{
    for (;;) {
        if (caught)
            return EOF;
        int c = getc(in);
        if (c != EOF || !ferror(in) || errno != EINTR || caught)
            return c;
        clearerr(in);
    }
}

} // namespace

int term_key(FILE *in)
{
    int fd = fileno(in);
    if (fd < 0 || !isatty(fd))
        return getc(in);
    caught = 0;
    catch_signals();
    bool raw = enter_raw(fd);
    int c = read_key(in);
    if (raw)
        restore();
    release_signals();
    if (caught) {
        clearerr(in);
        raise(caught);
    }
    return c;
}

/*
 * Turns SIGTERM and SIGINT into a number that the program polls, leaving any shutdown work outside
 * the signal handler.
 */
#include "stop.h"

#include <csignal>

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
    sa.sa_flags = 0;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    signal(SIGPIPE, SIG_IGN);
}

int stop_signal()
{
    return caught;
}

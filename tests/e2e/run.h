// Runs the built program as a child process with a prepared standard input.
#pragma once
#include <string>
#include <vector>

struct Outcome {
    std::string out, err;
    int status = -1;      // exit status, or -1 when killed by a signal
    int signal = 0;       // the signal that ended it, if any
    bool timed_out = false;
};

struct RunOptions {
    const char *stdout_path = nullptr;   // a file for standard output instead of a pipe
    bool close_stdin = false;            // start with standard input closed
    size_t read_limit = 0;               // close our end of its output after this many bytes
    bool ignore_sigpipe = false;         // start it with SIGPIPE ignored, as some parents do
    double seconds = 60;                 // killed after this long
    const char *stdin_path = nullptr;    // a file (or directory) for standard input
    std::vector<std::string> args;       // the program's arguments
    bool nonblocking = false;            // the input through a non-blocking pipe, a byte at a time, slowly
    bool slow_nonblocking_out = false;   // the output through a non-blocking pipe, read slowly
};

Outcome run(const std::string &input, const RunOptions &opt = RunOptions());

// The program run with these arguments and no input.
Outcome run_args(const std::vector<std::string> &args);

// What the bridge asks of the system: the signals that stop it
// (SIGTERM, SIGINT: caught, so that it says it is offline and closes its
// store before it ends), a file's absolute path, a lock that one
// process a store holds, a connection's writes held back and let go, and
// the memory freed handed back.
#pragma once
#include <string>

// Catches them from now on.
void stop_on_signals();

// The signal that asked it to stop, or 0.
int stop_signal();

// The path made absolute, its links resolved where it exists.
std::string absolute_path(const std::string &path);

// Takes the lock on path (made when absent) for as long as this process
// runs: "" or why not ("in use by process 1234").
std::string lock_file(const std::string &path);

// While held, what is written to the connection waits and goes out in
// full segments; let go, what waits goes at once. Nothing where the
// system cannot hold writes.
void hold_writes(int socket, bool hold);

// What the process freed (the config's parse, its tank files' texts)
// handed back to the system, where the allocator keeps it otherwise.
void give_back_memory();

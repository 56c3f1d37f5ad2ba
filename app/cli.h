// The command line: `dipstick fill …`, `dipstick table …`, help and version.
#pragma once

// Runs the command that the arguments name; returns the exit status: 0
// done, 2 bad arguments (after one line on standard error and one that
// points to --help). Output that could not be written is left in stdout's
// error flag for the caller.
int cli(int argc, char **argv);

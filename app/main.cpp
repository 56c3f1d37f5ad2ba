#include "call.h"
#include "cli.h"
#include "console.h"
#include "dialogue.h"
#include "term.h"
#ifdef DIPSTICK_DRAWS
#include "record_pdf.h"
#endif

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

// A run whose input or output failed has not succeeded, whatever the
// dialogue or the command says; one line on standard error says which.
// Without arguments the dialogue; with them, the command line.
int run(int argc, char **argv)
{
    con_on_fail(term_wait);
    con_use(nullptr, term_output(stdout));
#ifdef DIPSTICK_BRIDGE
    // The sensor bridge's commands are its own program's, beside this one.
    if (const Command_row *k = argc > 1 ? command_named(argv[1]) : nullptr; k && k->program[0]) {
        term_run_beside(k->program, argc, argv);
        fprintf(stderr, "dipstick: cannot run the sensor bridge (%s beside dipstick): %s\n", k->program, strerror(errno));
        return 2;
    }
#endif
#ifdef DIPSTICK_DRAWS
    Record_drawer draw = record_pdf;
#else
    Record_drawer draw = nullptr;
#ifdef DIPSTICK_RECORDS
    // A record's PDF is drawn by the program beside this one that links
    // cairo: only it loads the drawing libraries.
    if (argc > 1 && command_named(argv[1]) && command_named(argv[1])->id == Command::record) {
        term_run_beside("dipstick-record", argc, argv);
        fprintf(stderr, "dipstick: cannot run dipstick-record beside dipstick: %s\n", strerror(errno));
        return 2;
    }
#endif
#endif
    int status = argc > 1 ? cli(term_args(argc, argv), draw) : dialogue();
    if (int err = con_read_error()) {
        fprintf(stderr, "dipstick: cannot read input: %s\n", strerror(err));
        return 2;
    }
    fflush(con_out());
    if (!con_wrote()) {
        fprintf(stderr, "dipstick: cannot write output: %s\n", strerror(con_write_error()));
        return 2;
    }
    return status;
}

} // namespace

int main(int argc, char **argv)
{
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc &) {
        fprintf(stderr, "dipstick: out of memory\n");
        return 2;
    }
}

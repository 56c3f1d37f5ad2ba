#include "cli.h"
#include "console.h"
#include "dialogue.h"
#include "term.h"
#ifdef DIPSTICK_BRIDGE
#include "bridge.h"
#endif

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
    if (argc > 1 && bridge_command(argv[1]))
        return bridge_main(term_args(argc, argv));
#endif
    int status = argc > 1 ? cli(term_args(argc, argv)) : dialogue();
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

#include "dialogue.h"

#include <cstdio>

// A run whose output could not be written has not succeeded, whatever the
// dialogue says.
int main()
{
    int status = dialogue();
    if (fflush(stdout) != 0 || ferror(stdout)) {
        fprintf(stderr, "dipstick: could not write the output\n");
        return 2;
    }
    return status;
}

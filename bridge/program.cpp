// dipstick-bridge: the sensor bridge's own program, which `dipstick watch`
// and `dipstick history` run (so that only they load libmosquitto and
// SQLite).
#include "bridge.h"

#include <cstdio>
#include <new>

int main(int argc, char **argv)
{
    try {
        return bridge_main(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::bad_alloc &) {
        fprintf(stderr, "dipstick: out of memory\n");
        return 2;
    }
}

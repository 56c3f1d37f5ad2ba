#include "memo.h"

#include "tank.h"

#include <cstdint>
#include <cstring>

// Every table row searches from the same interval, 0 to depth, and rows
// with neighbouring targets take the same turns for most of their steps,
// so a search mostly meets the midpoints of the searches before it at the
// same step (the unreachable rows meet all of them). A fraction depends on
// the stick length and the tank alone, so it is exact to reuse. One slot
// per step keeps the last midpoint evaluated there: a few kilobytes that
// stay in the cache, which a lookup must, or it costs more than the
// cheapest fill fraction it saves.

namespace {

const int steps = 501;

uint64_t mids[steps];
double fracs[steps];
bool kept[steps];
unsigned char seen[sizeof(Tank)];   // the tank the slots belong to

} // namespace

void memo_forget()
{
    memset(kept, 0, sizeof kept);
}

// The whole record is compared byte for byte, less the two fields the
// driver rewrites per row. Any change, even of padding, forgets all.
void memo_check()
{
    Tank t;
    memcpy(&t, &tank, sizeof t);
    t.stick = 0;
    t.fraction = 0;
    if (memcmp(&t, seen, sizeof t) != 0) {
        memcpy(seen, &t, sizeof t);
        memo_forget();
    }
}

double memo_fill(int k, double h)
{
    uint64_t bits;
    memcpy(&bits, &h, sizeof bits);
    if (k < 0 || k >= steps)
        return fill_fraction(h);
    if (kept[k] && mids[k] == bits)
        return fracs[k];
    mids[k] = bits;
    fracs[k] = fill_fraction(h);
    kept[k] = true;
    return fracs[k];
}

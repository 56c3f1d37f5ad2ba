#include "memo.h"

#include "tank.h"

#include <cstdint>
#include <cstring>

// Every table row searches from the same interval, so the rows' midpoints
// are largely the same doubles, and a fill fraction depends only on the
// stick length and the tank. A fixed open-addressing table keyed by the
// stick length's bits keeps each fraction for reuse; a slot counts only
// while its generation is the current one, so forgetting is O(1).

namespace {

const int bits = 16;
const uint32_t size = 1u << bits;
const uint32_t limit = size / 4 * 3;   // forget all past this load

struct Slot {
    uint64_t key;
    double value;
    uint32_t gen;
};

Slot slots[size];
uint32_t gen = 1;
uint32_t used;
unsigned char seen[sizeof(Tank)];   // the tank the slots belong to

void forget()
{
    used = 0;
    if (++gen == 0) {
        memset(slots, 0, sizeof slots);
        gen = 1;
    }
}

} // namespace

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
        forget();
    }
}

double memo_fill(double h)
{
    uint64_t key;
    memcpy(&key, &h, sizeof key);
    uint32_t i = static_cast<uint32_t>((key * 0x9E3779B97F4A7C15ull) >> (64 - bits));
    for (;; i = (i + 1) & (size - 1)) {
        Slot &s = slots[i];
        if (s.gen != gen)
            break;
        if (s.key == key)
            return s.value;
    }
    double f = fill_fraction(h);
    if (used >= limit) {
        forget();
        return f;
    }
    slots[i] = {key, f, gen};
    ++used;
    return f;
}

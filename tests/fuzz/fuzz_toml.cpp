// The C library over any tank file's text (any bytes at all, NULs cut it
// where C strings end): a tank or a refusal, never a crash, a hang or a
// read file; a tank's fills lie between empty and full (to the rounding
// of the last bit), or are refused
// as numbers the integration cannot vouch for, and its readings lie on
// the stick.
#include "dipstick.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string text(reinterpret_cast<const char *>(data), size);
    dipstick_tank *t = dipstick_from_toml(text.c_str(), "fuzz.toml");
    if (!t) {
        if (dipstick_error()[0] == '\0')
            std::abort();   // a refusal always says why
        return 0;
    }
    double depth = dipstick_depth(t);
    if (!(depth > 0) || !std::isfinite(depth) || !std::isfinite(dipstick_capacity(t)))
        std::abort();
    for (double share : {0.0, 1e-9, 0.25, 0.5, 0.999, 1.0}) {
        double f = dipstick_fill(t, depth * share);
        // The dialogue's shapes keep the design's arithmetic, whose full
        // tank can round a bit past 1.
        if (std::isnan(f) ? dipstick_error()[0] == '\0' : !(f >= -1e-15 && f <= 1 + 1e-15))
            std::abort();
    }
    for (double fraction : {0.1, 0.5}) {
        double r = dipstick_reading(t, fraction);
        if (!std::isnan(r) && !(r >= 0 && r <= depth))
            std::abort();
    }
    dipstick_free(t);
    return 0;
}

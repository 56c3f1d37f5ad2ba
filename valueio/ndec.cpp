/*
 * Tries 0 to 9 decimals in turn and returns the first count whose printed text reads back within
 * 1e-9.
 */
#include "fmt.h"
#include "valueio.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int ndec(const void *v, const char *conv)
{
    signed char code = cf(conv);
    const char *letter = strpbrk(conv, "eEfFgG");
    double x = code == 8 ? *static_cast<const float *>(v) : *static_cast<const double *>(v);
    for (int n = 0; n <= 9; ++n) {
        char f[8];
        snprintf(f, sizeof f, "%%.%d%s%c", n, code == 9 ? "l" : "", letter ? *letter : 'f');
        double back = strtod(fmt(f, x).c_str(), nullptr);
        // Without this rounding, 0.1f against 0.1 would differ by about 1.5e-9 and miss the limit.
        if (code == 8)
            back = static_cast<float>(back);
        if (std::fabs(x - back) < 1e-9)
            return n;
    }
    // NaN and infinities also end here, since their difference is NaN.
    return 10;
}

// The value prompter over any reply, for every type code. Input: one byte
// that picks the conversion, 8 bytes of default, then the reply lines.
// The destination sits between guard bytes: vin must store exactly the
// width of its type and nothing beyond it.
#include "console.h"
#include "valueio.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char *const convs[] = {"c", "s", "hd", "hu", "d", "u", "ld", "lu", "f", "lf", "le",
                             "lg", "E", "%.3lf", "%8d", "lf\n", "x", "h", "l", "Lf"};
const size_t nconvs = sizeof convs / sizeof convs[0];

size_t width(signed char code)
{
    switch (code) {
    case 0: return 1;
    case 2: case 3: case 4: case 5: return 2;
    case 6: case 7: case 8: return 4;
    case 9: return 8;
    default: return 0;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 9)
        return 0;
    const char *conv = convs[data[0] % nconvs];
    double def;
    memcpy(&def, data + 1, 8);
    FILE *in = fmemopen(const_cast<uint8_t *>(data + 9), size - 9 ? size - 9 : 1, "r");
    if (!in)
        return 0;
    if (size == 9)
        fgetc(in);   // an empty input: nothing left to read
    static FILE *sink = fopen("/dev/null", "w");
    con_use(in, sink);

    signed char code = cf(conv);
    if (code == 1) {
        std::string text = "old";
        while (vin("Q", &text, conv, def, "u")) {
        }
    } else {
        unsigned char guard[24];
        for (;;) {
            memset(guard, 0xA5, sizeof guard);
            if (!vin("Q", guard + 8, conv, def, "%"))
                break;
            size_t w = width(code);
            for (size_t k = 0; k < sizeof guard; ++k)
                if ((k < 8 || k >= 8 + w) && guard[k] != 0xA5)
                    abort();   // stored beyond the destination's width
            if (code < 0)
                break;         // a bad conversion reads nothing
        }
    }
    con_use(nullptr, nullptr);
    fclose(in);
    return 0;
}

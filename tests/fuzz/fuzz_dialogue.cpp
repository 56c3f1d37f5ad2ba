// The whole dialogue over any bytes on standard input, in-process. It must
// end (libFuzzer's -timeout bounds each run) with status 0 or 1.
#include "console.h"
#include "dialogue.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 4096)
        return 0;
    FILE *in = size ? fmemopen(const_cast<uint8_t *>(data), size, "r") : fopen("/dev/null", "r");
    if (!in)
        return 0;
    static FILE *sink = fopen("/dev/null", "w");
    con_use(in, sink);
    int status = dialogue();
    con_use(nullptr, nullptr);
    fclose(in);
    if (status != 0 && status != 1)
        abort();
    return 0;
}

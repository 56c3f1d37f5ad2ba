#include "console.h"

#include <cstdlib>

static FILE *in_stream;
static FILE *out_stream;

FILE *con_in() { return in_stream ? in_stream : stdin; }
FILE *con_out() { return out_stream ? out_stream : stdout; }

void con_use(FILE *in, FILE *out)
{
    in_stream = in;
    out_stream = out;
}

void con_puts(const char *text)
{
    fputs(text, con_out());
    fputc('\n', con_out());
}

bool con_line(std::string &line)
{
    fflush(con_out());
    char *buf = nullptr;
    size_t cap = 0;
    ssize_t n = getline(&buf, &cap, con_in());
    if (n >= 0) {
        if (n > 0 && buf[n - 1] == '\n')
            --n;
        line.assign(buf, static_cast<size_t>(n));
    }
    free(buf);
    return n >= 0;
}

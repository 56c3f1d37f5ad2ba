#include "console.h"

#include <cerrno>

static FILE *in_stream;
static FILE *out_stream;
static bool (*on_fail)(FILE *, int);
static int read_error;
static int write_error;

FILE *con_in() { return in_stream ? in_stream : stdin; }
FILE *con_out() { return out_stream ? out_stream : stdout; }

void con_use(FILE *in, FILE *out)
{
    in_stream = in;
    out_stream = out;
    read_error = 0;
    write_error = 0;
}

void con_puts(const char *text)
{
    fputs(text, con_out());
    fputc('\n', con_out());
    con_wrote();
}

void con_on_fail(bool (*retry)(FILE *, int)) { on_fail = retry; }
void con_fail(int err) { read_error = err; }
int con_read_error() { return read_error; }

bool con_wrote()
{
    if (!ferror(con_out()))
        return true;
    if (!write_error)
        write_error = errno ? errno : EIO;
    return false;
}

int con_write_error() { return write_error; }

// The next byte; a failure that on_fail clears is retried, any other
// is recorded. -2 after a failure, so that a caller can tell it from the
// end.
static int next(FILE *in)
{
    for (;;) {
        int c = getc(in);
        if (c != EOF || !ferror(in))
            return c;
        int err = errno;
        clearerr(in);
        if (!on_fail || !on_fail(in, err)) {
            con_fail(err);
            return -2;
        }
    }
}

int con_byte()
{
    int c = next(con_in());
    return c < 0 ? EOF : c;
}

// A byte at a time: a read that fails part way through a line (a
// non-blocking input with nothing more yet) loses nothing of it.
bool con_line(std::string &line)
{
    fflush(con_out());
    con_wrote();
    return con_next_line(line);
}

bool con_next_line(std::string &line)
{
    FILE *in = con_in();
    std::string s;
    for (int c; (c = next(in)) != '\n';) {
        if (c == -2 || (c == EOF && s.empty()))
            return false;
        if (c == EOF)
            break;
        s += static_cast<char>(c);
    }
    line.swap(s);
    return true;
}

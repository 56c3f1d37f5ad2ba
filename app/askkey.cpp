#include "console.h"
#include "dialogue.h"
#include "term.h"

int askkey(const char *prompt)
{
    FILE *out = con_out();
    fprintf(out, "%s", prompt);
    fflush(out);
    int c = term_key(con_in());
    if (c == EOF)
        return EOF;
    fprintf(out, "\n");
    return c >= 'A' && c <= 'Z' ? c + 32 : c;
}

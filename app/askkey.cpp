/*
 * Prompts, then takes one key straight from a terminal or one byte from other input; 'A' (65)
 * returns as 'a' (97).
 */
#include "console.h"
#include "dialogue.h"
#include "term.h"

#include <cerrno>

int askkey(const char *prompt)
{
    FILE *out = con_out();
    fprintf(out, "%s", prompt);
    fflush(out);
    int c = term_is(con_in()) ? term_key(con_in()) : con_byte();
    if (c == key_error)
        con_fail(errno);
    if (c < 0)
        return EOF;
    fprintf(out, "\n");
    return c >= 'A' && c <= 'Z' ? c + 32 : c;
}

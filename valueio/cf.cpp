#include "console.h"
#include "valueio.h"

#include <cstring>

// Each test searches the whole text; a later test overrides an earlier one.
signed char cf(const char *conv)
{
    if (strchr(conv, 'c'))
        return 0;
    if (strchr(conv, 's'))
        return 1;
    int code = -1;
    if (strpbrk(conv, "di"))
        code = 4;
    if (strchr(conv, 'u'))
        code = 5;
    if (strpbrk(conv, "eEfFgG"))
        code = 8;
    if (strchr(conv, 'h'))
        code -= 2;
    if (strpbrk(conv, "lL"))
        code += code == 8 ? 1 : 2;
    if (code < 0)
        con_puts("cf ERROR");
    return static_cast<signed char>(code);
}

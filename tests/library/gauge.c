/* A gauge reader's use of libdipstick: a tank from arguments and from a
 * tank file's text, fills at readings and readings for fills, printed
 * with every digit for the test to compare with the command line. */
#include <dipstick.h>

#include <math.h>
#include <stdio.h>

int main(void)
{
    const char *args[] = {"horizontal", "2.5", "8", "--ends", "asme-fd", "--tilt", "0.01", "--dip-at", "2", "--unit", "m"};
    dipstick_tank *tank = dipstick_from_args(11, args);
    if (!tank) {
        fprintf(stderr, "%s\n", dipstick_error());
        return 1;
    }
    printf("%.17g %.17g %.17g\n", dipstick_fill(tank, 1.2), dipstick_capacity(tank), dipstick_depth(tank));
    printf("%.17g\n", dipstick_reading(tank, 0.5));
    if (!isnan(dipstick_fill(tank, 99)) || dipstick_error()[0] == '\0')
        return 2;
    dipstick_free(tank);
    tank = dipstick_from_toml("shape = \"a\"\ndiameter = 10\nlength = 20\n", "cyl.toml");
    if (!tank)
        return 3;
    printf("%.17g %.17g\n", dipstick_fill(tank, 3), dipstick_capacity(tank));
    dipstick_free(tank);
    if (dipstick_from_toml("shape = \"a\"\ndiameter = 0\n", "bad.toml") != NULL)
        return 4;
    printf("%s\n", dipstick_error());
    const char *bad[] = {"horizontal", "--tilt", "1"};
    if (dipstick_from_args(3, bad) != NULL)
        return 5;
    printf("%s\n", dipstick_error());
    return 0;
}

/* A gauge reader's use of libdipstick: a tank from arguments and from a
 * tank file's text, fills at readings and readings for fills, printed
 * with every digit for the test to compare with the command line. */
#include <dipstick.h>

#include <math.h>
#include <stdio.h>
#include <string.h>

/* The contract every entry keeps: a failure says why, in plain words
 * (no option syntax), and the next call that succeeds clears it; a tank
 * kept for many readings gives each the same as a fresh tank would. */
static int contract(void)
{
    char version[32];
    snprintf(version, sizeof version, "%d.%d.%d", DIPSTICK_VERSION_MAJOR, DIPSTICK_VERSION_MINOR, DIPSTICK_VERSION_PATCH);
    if (strcmp(dipstick_version(), version) != 0)
        return 10;
    if (!isnan(dipstick_fill(NULL, 1)) || strcmp(dipstick_error(), "no tank") != 0)
        return 11;
    if (!isnan(dipstick_reading(NULL, 0.5)) || !isnan(dipstick_capacity(NULL)) || !isnan(dipstick_depth(NULL)))
        return 12;
    if (dipstick_from_toml(NULL, NULL) != NULL || dipstick_error()[0] == '\0')
        return 13;
    dipstick_free(NULL);
    const char *words[] = {"vertical", "2", "3", "--bottom", "asme-fd", "--unit", "m"};
    dipstick_tank *tank = dipstick_from_args(7, words);
    if (!tank || dipstick_error()[0] != '\0')
        return 14;
    if (!isnan(dipstick_reading(tank, 2)) || strstr(dipstick_error(), "fraction") == NULL)
        return 15;
    double f = dipstick_fill(tank, 1);
    if (isnan(f) || dipstick_error()[0] != '\0')   /* cleared by the call that succeeded */
        return 16;
    const char *again[] = {"vertical", "2", "3", "--bottom", "asme-fd"};
    for (int k = 0; k <= 20; ++k) {
        dipstick_tank *fresh = dipstick_from_args(5, again);
        double r = dipstick_reading(tank, k / 20.0), s = dipstick_reading(fresh, k / 20.0);
        dipstick_free(fresh);
        if (!(r == s))
            return 17;
    }
    dipstick_free(tank);
    const char *refused[][4] = {{"a", "10", "--tilt", "0.1"}, {"a", "10", "--left", "flat"}, {"cone", "1", "2", "3"},
                                {"a", "0", "--unit", "m"}};
    for (int k = 0; k < 4; ++k)
        if (dipstick_from_args(4, refused[k]) != NULL || strstr(dipstick_error(), "--") != NULL ||
            dipstick_error()[0] == '\0')
            return 18;
    /* A text names a file: it is not read. */
    if (dipstick_from_toml("shape = \"chart\"\nchart = \"/etc/passwd\"\n", "t.toml") != NULL ||
        strstr(dipstick_error(), "not read") == NULL || strstr(dipstick_error(), "root") != NULL)
        return 19;
    return 0;
}

/* The books: the correction the standard's table 54B prints for 925.0
 * kg/m3 at 40 C (0.98129), a net volume, a refusal in plain words, and a
 * farm-fuel guide's ledger example (book 2048 L, the day +6 L). */
static int books(void)
{
    const char *product[] = {"--temperature", "40C", "--density", "925"};
    if (dipstick_correction(4, product) != 0.98129 || dipstick_error()[0] != '\0')
        return 20;
    if (dipstick_net_volume(1000, 4, product) != 1000 * 0.98129)
        return 21;
    const char *hot[] = {"--temperature", "200C", "--density", "925"};
    if (!isnan(dipstick_correction(4, hot)) || strstr(dipstick_error(), "between -50 and 150") == NULL ||
        strstr(dipstick_error(), "--") != NULL)
        return 22;
    dipstick_tank *farm = dipstick_from_toml("shape = \"chart\"\nunit = \"cm\"\n"
                                             "chart = \"stick,litres\\n0,0\\n83,1710\\n85,1800\\n97,2054\\n150,3000\\n\"\n",
                                             "farm.toml");
    if (!farm)
        return 23;
    char *sheet = dipstick_ledger(farm, "date,stick,delivered,sold\n2026-03-01,85,0,0\n2026-03-02,83,0,38\n"
                                        "2026-03-03,97,500,162\n", 0, NULL);
    int bad = !sheet || strstr(sheet, ",500.0,162.0,2048.0,6.0,") == NULL;
    dipstick_free_text(sheet);
    if (bad)
        return 24;
    if (dipstick_ledger(farm, "date,stick\n", 0, NULL) != NULL || strstr(dipstick_error(), "delivered") == NULL)
        return 25;
    dipstick_free(farm);
    /* A box tank's ten days with sales that vary and nothing lost: no leak. */
    const char *box[] = {"box", "48", "120", "48", "--unit", "in"};
    dipstick_tank *b = dipstick_from_args(6, box);
    char ledger[1024] = "date,stick,delivered,sold\n2026-02-01,40,0,0\n";
    double stick = 40;
    const double sales[] = {30, 55, 20, 70, 45, 25, 60, 35, 50, 40};
    for (int d = 0; d < 10; ++d) {
        stick -= sales[d] * 231 / (48 * 120);
        char line[64];
        snprintf(line, sizeof line, "2026-02-%02d,%.17g,0,%.17g\n", d + 2, stick, sales[d]);
        strcat(ledger, line);
    }
    dipstick_leak_result leak;
    if (dipstick_leak(b, ledger, 0, NULL, &leak) != 0 || leak.verdict != DIPSTICK_PASS || fabs(leak.rate) > 1e-9 ||
        leak.threshold != 0.1)
        return 26;
    if (dipstick_leak(b, "date,stick,delivered,sold\n2026-02-01,40,0,0\n2026-02-02,39,0,5\n", 0, NULL, &leak) != -1 ||
        strstr(dipstick_error(), "at least 6") == NULL)
        return 27;
    /* A box's walls stand straight: a stick zero changes no day's volume
     * change, and the fit says it cannot tell. */
    const char *zero[] = {"--free", "offset"};
    if (dipstick_fit(b, ledger, 2, zero) != NULL || strstr(dipstick_error(), "cannot tell") == NULL)
        return 28;
    /* The fitted tank's file is the answer's, never a file written. */
    const char *out[] = {"--output", "fitted.toml"};
    if (dipstick_fit(b, ledger, 2, out) != NULL || strstr(dipstick_error(), "tank_file") == NULL)
        return 29;
    /* A NaN is named as one; freeing a text clears the error before it. */
    if (!isnan(dipstick_fill(b, NAN)) || strcmp(dipstick_error(), "the reading: not a number") != 0)
        return 30;
    dipstick_free_text(NULL);
    if (dipstick_error()[0] != '\0')
        return 31;
    /* The one call: a json request, the command line's json answer; a
     * density and an API gravity together refused at the second's key. */
    char *a = dipstick_call("{\"shape\": \"box\", \"dims\": [48, 120, 48], \"unit\": \"in\", \"stick\": 24}");
    bad = !a || strncmp(a, "{\"shape\":\"box\",\"unit\":\"in\",\"width\":48.0,", 40) != 0 || strstr(a, "\"percent\":50.0") == NULL;
    dipstick_free_text(a);
    if (bad)
        return 32;
    a = dipstick_call("{\"shape\": \"a\", \"stick\": 1, \"temperature\": \"30C\", \"density\": 840, \"api\": 30}");
    bad = !a || strstr(a, "\"place\":\"api\"") == NULL || strstr(a, "\"with\":\"density\"") == NULL;
    dipstick_free_text(a);
    if (bad)
        return 33;
    const char *both[] = {"--temperature", "30C", "--density", "840", "--api", "30"};
    if (!isnan(dipstick_correction(6, both)) || strstr(dipstick_error(), "API gravity") == NULL)
        return 34;
    dipstick_free(b);
    return 0;
}

int main(void)
{
    int broken = contract();
    if (!broken)
        broken = books();
    if (broken) {
        fprintf(stderr, "contract %d: %s\n", broken, dipstick_error());
        return broken;
    }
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

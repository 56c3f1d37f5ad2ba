#include "console.h"
#include "dialogue.h"
#include "stick.h"
#include "table.h"
#include "tank.h"
#include "valueio.h"

namespace {

// The input ran out, or could not be read: end the line the prompt left
// open.
int ran_out()
{
    fprintf(con_out(), "\n");
    return con_read_error() ? 2 : 1;
}

void reject()
{
    fprintf(con_out(), "\a");
    con_puts("INPUT MAKES NO SENSE. Try again.");
}

bool print_row(double pct, double stick)
{
    FILE *out = con_out();
    fprintf(out, "Tank volume = %.2lf%%, stick wetted length = %.2lf\n", pct, stick);
    return !ferror(out);   // nobody can read the rest
}

bool choose_shape()
{
    for (;;) {
        int k = askkey("(A-I) ? ");
        if (k == EOF)
            return false;
        tank.shape = static_cast<unsigned char>(k);
        if (k >= 'a' && k < 'a' + shape_count)
            return true;
        fprintf(con_out(), "\a");
        con_puts("NOT A VALID OPTION");
    }
}

// Accepted when 0 ≤ reading ≤ depth; a reading that is not a number fails.
bool ask_reading()
{
    for (;;) {
        if (!vin("Wetted dipstick length", &tank.stick, "lf", tank.depth / 3, ""))
            return false;
        if (tank.stick >= 0 && !(tank.stick > tank.depth))
            return true;
        reject();
    }
}

// Accepted when 0 < inc ≤ 100 and inc ≥ 0.01: the rows show two decimals,
// so a finer increment gives no new rows, only up to endless ones.
bool ask_increment(double &inc)
{
    for (;;) {
        if (!vin("Percentage increment of tank volume", &inc, "lf", 10, "%"))
            return false;
        if (inc > 0 && !(inc > 100) && !(inc < 0.01))
            return true;
        reject();
    }
}

} // namespace

int dialogue()
{
    FILE *out = con_out();
    con_puts("TANK VOLUME FRACTION FROM DIPSTICK READING\n");
    for (int k = 0; k < shape_count; ++k)
        con_puts(shape_menu(k));
    if (!choose_shape() || !ask_dimensions() || !ask_reading())
        return ran_out();
    tank.fraction = fill_fraction(tank.stick);
    fprintf(out, "\nTank has %.2lf%% of its full capacity remaining\n", tank.fraction * 100);
    con_puts("\nCalibration of dip stick as function of tank volume.\n");
    double inc = 0;
    if (!ask_increment(inc))
        return ran_out();
    table(inc, stick_for, print_row);
    return 0;
}

#include "console.h"
#include "dialogue.h"
#include "exact.h"
#include "output.h"
#include "shapes.h"
#include "stick.h"
#include "table.h"
#include "tank.h"
#include "valueio.h"

#include <cstdio>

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

bool print_row(void *, double pct, double stick)
{
    fputs(row_sentence(fixed(2, pct), fixed(2, stick)).c_str(), con_out());
    return con_wrote();   // nobody can read the rest
}

// The menu's shapes are the table's first rows, by their letters.
bool on_menu(int k)
{
    return k >= shapes[0].letter && k <= shapes[menu_count - 1].letter;
}

bool choose_shape(unsigned char &shape)
{
    char prompt[16];
    snprintf(prompt, sizeof prompt, "(%c-%c) ? ", shapes[0].letter - 32, shapes[menu_count - 1].letter - 32);
    for (;;) {
        int k = askkey(prompt);
        if (k == EOF)
            return false;
        shape = static_cast<unsigned char>(k);
        if (on_menu(k))
            return true;
        fprintf(con_out(), "\a");
        con_puts("NOT A VALID OPTION");
    }
}

// Accepted when 0 ≤ reading ≤ depth; a reading that is not a number fails.
bool ask_reading(const Tank &tank, double &stick)
{
    for (;;) {
        if (!vin("Wetted dipstick length", &stick, "lf", tank.depth / 3, ""))
            return false;
        if (stick >= 0 && !(stick > tank.depth))
            return true;
        reject();
    }
}

// Accepted when 0 < inc ≤ 100 and inc ≥ 0.01 (the table's own range): the
// rows show two decimals, so a finer increment gives no new rows, only up
// to endless ones.
bool ask_increment(double &inc)
{
    for (;;) {
        if (!vin("Percentage increment of tank volume", &inc, "lf", 10, "%"))
            return false;
        if (inc > 0 && !(inc > increment_max) && !(inc < increment_min))
            return true;
        reject();
    }
}

} // namespace

bool ask_dimensions(const Shape &s, Tank &tank)
{
    double v[3] = {0, 0, 0};
    for (int i = 0; i < s.dims; ++i)
        for (;;) {
            if (!vin(s.dim[i].label, &v[i], "lf", s.dim[i].def, ""))
                return false;
            if (dim_fault(s, i, v).empty())
                break;
            reject();
        }
    tank = tank_of(s, v);
    if (s.solid)
        fputs(capacity_sentence(s.solid, fixed(3, tank.capacity)).c_str(), con_out());
    return true;
}

int dialogue()
{
    FILE *out = con_out();
    con_puts("TANK VOLUME FRACTION FROM DIPSTICK READING\n");
    for (int k = 0; k < menu_count; ++k)
        con_puts(shapes[k].menu);
    unsigned char shape = 0;
    Tank tank{};
    double stick = 0;
    if (!choose_shape(shape) || !ask_dimensions(*shape_with(shape), tank) || !ask_reading(tank, stick))
        return ran_out();
    Solver solver = solver_for(tank);
    double fraction = fill_fraction(tank, stick, &solver.kept);
    fputs(("\n" + fill_sentence(fixed(2, fraction * 100))).c_str(), out);
    con_puts("\nCalibration of dip stick as function of tank volume.\n");
    double inc = 0;
    if (!ask_increment(inc))
        return ran_out();
    table(solver, inc, stick_for, print_row, nullptr);
    return 0;
}

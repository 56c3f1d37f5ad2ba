// The library's C interface over the report layer: a tank judged as the
// command line judges it, kept with its solver.
#include "dipstick.h"

#include "cli.h"
#include "exact.h"
#include "report.h"
#include "stick.h"

#include <cmath>
#include <memory>
#include <new>
#include <string>
#include <vector>

struct dipstick_tank {
    Request request;
    std::unique_ptr<Solver> solver;
};

namespace {

thread_local std::string last_error;

double failed(const std::string &why)
{
    last_error = why;
    return NAN;
}

std::string said(const Refusal &r)
{
    if (r.place.empty() || r.place == "tank" || r.place == "chart")
        return r.why;
    return (r.place == "shape" ? "SHAPE" : "--" + r.place) + ": " + r.why;
}

dipstick_tank *made(Asked &a, const Origins &from)
{
    if (std::string why = read_chart(a, from.chart_path); !why.empty()) {
        last_error = why;
        return nullptr;
    }
    if (a.shape.empty()) {
        last_error = "SHAPE is required";
        return nullptr;
    }
    auto t = std::unique_ptr<dipstick_tank>(new (std::nothrow) dipstick_tank{});
    if (!t) {
        last_error = "out of memory";
        return nullptr;
    }
    if (Refusal bad = request_of(a, t->request)) {
        last_error = said(from_file(bad, &t->request, a, from));
        return nullptr;
    }
    t->solver = std::make_unique<Solver>(solver_for(t->request.tank));
    last_error.clear();
    return t.release();
}

} // namespace

extern "C" {

dipstick_tank *dipstick_from_toml(const char *toml, const char *name)
{
    try {
        Asked a;
        Origins from;
        if (Refusal bad = tank_file(toml ? toml : "", name ? name : "tank", a, from)) {
            last_error = said(bad);
            return nullptr;
        }
        return made(a, from);
    } catch (...) {
        last_error = "out of memory";
        return nullptr;
    }
}

dipstick_tank *dipstick_from_args(int argc, const char *const *argv)
{
    try {
        std::vector<std::string> args;
        for (int i = 0; i < argc; ++i)
            args.push_back(argv[i] ? argv[i] : "");
        Asked a;
        Origins from;
        std::string path, why;
        if (!tank_args(args, a, path, why)) {
            last_error = why;
            return nullptr;
        }
        if (!path.empty()) {
            std::string text;
            if (std::string no = read_text(path, text); !no.empty()) {
                last_error = no;
                return nullptr;
            }
            if (Refusal bad = tank_file(text, path, a, from)) {
                last_error = said(bad);
                return nullptr;
            }
        }
        return made(a, from);
    } catch (...) {
        last_error = "out of memory";
        return nullptr;
    }
}

void dipstick_free(dipstick_tank *tank) { delete tank; }

double dipstick_fill(const dipstick_tank *tank, double reading)
{
    if (!tank)
        return failed("no tank");
    const Request &r = tank->request;
    if (!(reading >= 0 && reading <= r.tank.depth - r.offset))
        return failed("the reading must lie between 0 and " + shortest(r.tank.depth - r.offset));
    last_error.clear();
    return fill_fraction(r.tank, level_at(r, reading), &tank->solver->kept);
}

double dipstick_reading(const dipstick_tank *tank, double fraction)
{
    if (!tank)
        return failed("no tank");
    if (!(fraction >= 0 && fraction <= 1))
        return failed("the fraction must lie between 0 and 1");
    const Request &r = tank->request;
    Solver s = solver_for(r.tank);
    double h = stick_fine(s, 0, r.tank.depth, fraction, 0);
    last_error.clear();
    return r.offset > 0 ? std::fmax(h - r.offset, 0.0) : h;
}

double dipstick_capacity(const dipstick_tank *tank)
{
    return tank ? tank->request.volumes.capacity : failed("no tank");
}

double dipstick_depth(const dipstick_tank *tank)
{
    return tank ? tank->request.tank.depth - tank->request.offset : failed("no tank");
}

const char *dipstick_error(void) { return last_error.c_str(); }

} // extern "C"

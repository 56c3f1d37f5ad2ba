// The tank fitted from the meters: the tilt, the stick's zero, the
// diameter and the length that make the stick's volume changes best match
// the book's (delivered less sold) over a ledger, by Levenberg–Marquardt
// (Eigen's), each with its standard error from the residuals.
#include "books.h"

#include "csv.h"
#include "exact.h"
#include "trend.h"
#include "typed.h"

#include <Eigen/Dense>
#include <unsupported/Eigen/NonLinearOptimization>
#include <unsupported/Eigen/NumericalDiff>

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <cstdio>

namespace {

// A parameter to fit: the tilt, the stick's zero, one of the shape's
// dimensions (by its place) or a section's length along the axis.
struct Free {
    enum Kind { tilt, offset, dimension, axis } kind;
    int dim = -1;
    bool operator==(Kind k) const { return kind == k; }
};

// The parameters a shape has, each by its name: the tilt (of a tank that
// lies), the stick's zero, its dimensions by their keys, and the length
// along the axis of a tank of constant cross-section.
std::vector<std::pair<std::string, Free>> parameters_of(const Shape &s)
{
    std::vector<std::pair<std::string, Free>> p;
    if (s.is.lies)
        p.push_back({key_of(option(Opt::tilt)), {Free::tilt}});
    p.push_back({key_of(option(Opt::offset)), {Free::offset}});
    for (int i = 0; i < s.dims; ++i)
        p.push_back({s.dim[i].key, {Free::dimension, i}});
    if (!s.solid)
        p.push_back({key_of(option(Opt::length)), {Free::axis}});
    return p;
}

std::string name_of(const Shape &s, const Free &f)
{
    for (const auto &[name, p] : parameters_of(s))
        if (p.kind == f.kind && p.dim == f.dim)
            return name;
    return "";
}

// The days' readings, their runs between deliveries and what the meters
// recorded, and the columns that are not the tank's: a leak always, and
// the meters' error while the size is not fitted (the size is measured
// against the meters, so they must be taken as right for it).
struct Days {
    std::vector<double> stick, water, delivered, sold;
    Runs runs;
    std::vector<std::vector<double>> others;
};

// The tank asked with these values of the free parameters, and the
// stick's zero correction; false where no such tank is.
bool tank_at(const Asked &base, const std::vector<Free> &free, const double *x, Request &r, double &zero)
{
    Asked a = base;
    zero = 0;
    for (size_t k = 0; k < free.size(); ++k) {
        std::string v = shortest(x[k]);
        switch (free[k].kind) {
        case Free::tilt: a.tilt = v; break;
        case Free::offset: zero = x[k]; break;
        case Free::dimension: a.dims[static_cast<size_t>(free[k].dim)] = v; break;
        case Free::axis: a.length = v; break;
        }
    }
    return !request_of(without_product(a), r);
}

// Each day's stock at the stick, in the books' unit, for this tank: each
// reading filled once (a station's days repeat their readings: a stick
// read to 1/8 inch has a few hundred over a century of days).
std::vector<double> stocks(const Request &r, double zero, const Days &d, const Books_unit &u)
{
    double top = r.tank.depth - r.offset;
    std::unordered_map<double, double> filled;
    auto volume = [&](double reading) {
        auto it = filled.find(reading);
        if (it != filled.end())
            return it->second;
        double at = std::fmin(std::fmax(reading + zero, 0.0), top);
        double v = fill_row(r, at).volume * r.volumes.unit->litres / u.litres;
        filled.emplace(reading, v);
        return v;
    };
    std::vector<double> v;
    for (size_t i = 0; i < d.stick.size(); ++i)
        v.push_back(volume(d.stick[i]) - (d.water[i] > 0 ? volume(d.water[i]) : 0));
    return v;
}

// What is left of each day's stock plus its run's sales once the runs'
// levels and the other columns are taken out, weighted: what the fit
// makes smallest.
bool residuals(const Asked &base, const std::vector<Free> &free, const double *x, const Days &d, const Books_unit &u,
               std::vector<double> &out)
{
    Request r;
    double zero;
    if (!tank_at(base, free, x, r, zero))
        return false;
    std::vector<double> y = stocks(r, zero, d, u);
    for (size_t i = 0; i < y.size(); ++i)
        y[i] += d.runs.sold[i];
    Trend t;
    if (!trend_of(d.runs, d.others, y, t))
        return false;
    out = t.residual;
    for (double v : out)
        if (!std::isfinite(v))
            return false;
    return true;
}

// The over or short of each day without a delivery, for this tank.
std::vector<double> over_short(const Asked &base, const std::vector<Free> &free, const double *x, const Days &d,
                               const Books_unit &u)
{
    Request r;
    double zero;
    std::vector<double> os;
    if (!tank_at(base, free, x, r, zero))
        return os;
    std::vector<double> v = stocks(r, zero, d, u);
    for (size_t i = 1; i < v.size(); ++i)
        if (!(d.delivered[i] > 0))
            os.push_back(v[i] - v[i - 1] + d.sold[i]);
    return os;
}

double spread(const std::vector<double> &v)
{
    double mean = 0, s = 0;
    for (double x : v)
        mean += x;
    mean /= static_cast<double>(v.size());
    for (double x : v)
        s += (x - mean) * (x - mean);
    return std::sqrt(s / static_cast<double>(v.size() - 1));
}

// The least-squares problem as Eigen's solver takes it.
struct Problem {
    using Scalar = double;
    using InputType = Eigen::VectorXd;
    using ValueType = Eigen::VectorXd;
    using JacobianType = Eigen::MatrixXd;
    enum { InputsAtCompileTime = Eigen::Dynamic, ValuesAtCompileTime = Eigen::Dynamic };
    const Asked *base;
    const std::vector<Free> *free;
    const Days *days;
    const Books_unit *unit;
    int m;
    double depth;
    mutable bool outside = false;   // some evaluation found no such tank
    int inputs() const { return static_cast<int>(free->size()); }
    int values() const { return m; }
    int operator()(const Eigen::VectorXd &x, Eigen::VectorXd &f) const
    {
        std::vector<double> out;
        bool made = residuals(*base, *free, x.data(), *days, *unit, out);
        outside = outside || !made;
        // No such tank (a tilt past its range, a size below nothing): far
        // worse than any, so the solver steps back.
        for (int i = 0; i < m; ++i)
            f[i] = made ? out[static_cast<size_t>(i)] : 1e6 * depth;
        return 0;
    }
};

// One fit of the free parameters from their start: the solution, its
// weighted residuals and their Jacobian there; or why not.
struct Solved {
    Eigen::VectorXd x;
    Eigen::MatrixXd J;
    std::vector<double> left;
    std::string why;
};

Solved solve(const Asked &a, const std::vector<Free> &free, const std::vector<double> &start, const Days &d,
             const Books_unit &u, double depth)
{
    Solved s;
    Eigen::Index n = static_cast<Eigen::Index>(d.stick.size()), p = static_cast<Eigen::Index>(free.size());
    Problem problem{&a, &free, &d, &u, static_cast<int>(n), depth};
    Eigen::NumericalDiff<Problem> numeric(problem, 1e-7);
    Eigen::LevenbergMarquardt<Eigen::NumericalDiff<Problem>> lm(numeric);
    s.x = Eigen::Map<const Eigen::VectorXd>(start.data(), p);
    lm.parameters.maxfev = 400;
    lm.minimize(s.x);
    if (!residuals(a, free, s.x.data(), d, u, s.left)) {
        s.why = "the fit found no tank";
        return s;
    }
    s.J.resize(n, p);
    numeric.outside = false;
    numeric.df(s.x, s.J);
    if (numeric.outside) {
        s.why = "the fit ran to the end of what the tank can be: the ledger cannot tell the parameters apart";
        return s;
    }
    // A parameter the days do not move (a thousandth of its scale moves
    // the weighted residuals, lengths, by a billionth of the depth or
    // less: rounding's share), or parameters that move them alike, cannot
    // be told apart: their columns of J, scaled to one, lose rank.
    Eigen::MatrixXd unit_j = s.J;
    for (Eigen::Index k = 0; k < p; ++k) {
        Free f = free[static_cast<size_t>(k)];
        double step = f == Free::tilt ? 0.001 : f == Free::offset ? 0.001 * depth : 0.001 * std::fabs(start[static_cast<size_t>(k)]);
        double norm = s.J.col(k).norm();
        if (!(norm * step > 1e-9 * depth * std::sqrt(static_cast<double>(n)))) {
            s.why = std::string("the ledger cannot tell the ") + name_of(*shape_named(a.shape), f) +
                    " apart: the days' volumes do not move with it";
            return s;
        }
        unit_j.col(k) /= norm;
    }
    Eigen::ColPivHouseholderQR<Eigen::MatrixXd> ranked(unit_j);
    ranked.setThreshold(1e-8);
    if (ranked.rank() < p)
        s.why = "the ledger cannot tell the parameters apart";
    return s;
}

// The standard errors: s² (JᵀJ)⁻¹ at the solution, s² from the residuals
// with dof degrees of freedom and no less than the readings' marks allow,
// as for the leak rate.
std::vector<double> errors(const Solved &s, size_t dof, double mark)
{
    // Coefficient by coefficient: a few columns need no blocked product.
    Eigen::MatrixXd JtJ = s.J.transpose().lazyProduct(s.J);
    Eigen::ColPivHouseholderQR<Eigen::MatrixXd> qr(JtJ);
    double rss = 0;
    for (double e : s.left)
        rss += e * e;
    double s2 = std::fmax(rss / static_cast<double>(dof), mark * mark / 12);
    // (JᵀJ)⁻¹'s diagonal a column at a time: a vector's solve needs no
    // blocked product.
    std::vector<double> se;
    for (Eigen::Index k = 0; k < JtJ.cols(); ++k) {
        double v = s2 * qr.solve(Eigen::VectorXd(Eigen::VectorXd::Unit(JtJ.cols(), k)))(k);
        se.push_back(v > 0 ? std::sqrt(v) : 0.0);
    }
    return se;
}

// What deciding between a tilt and the stick's zero needs of the fit.
struct Apart {
    const std::string &name;
    size_t quiet;
    double depth, mark, lo, hi;   // the tank's depth, the reading's mark, the lowest and highest stick
    int tilt_at, offset_at;       // among the free parameters; -1 where not free
    const std::vector<double> &first;   // the residuals at the start
};

// The ledger's days as the fit reads them: each day's stick, water,
// delivery and sales (none on the first), and the runs between deliveries.
Days days_of(const Ledger &l, const Request &r)
{
    Days d;
    for (const Ledger_row &w : l.rows) {
        d.stick.push_back(w.stick);
        d.water.push_back(w.water);
        d.delivered.push_back(w.first ? 0 : w.delivered);
        d.sold.push_back(w.first ? 0 : w.sold);
    }
    d.runs = runs_of(l, r);
    return d;
}

// The parameters to fit, as asked (the tilt and the offset unless asked;
// a tank that does not lie has no tilt): each one the shape offers, once.
Refusal free_of(const Asked &a, const Request &r, std::vector<Free> &free)
{
    // What is free: the tilt and the offset unless asked (a tank that does
    // not lie has no tilt).
    std::string list = !a.free.empty() ? lowered(a.free) : r.shape->is.lies ? "tilt,offset" : "offset";
    std::vector<std::pair<std::string, Free>> offered = parameters_of(*r.shape);
    std::vector<std::string> names, seen;
    for (const auto &[n, p] : offered)
        names.push_back(n);
    std::vector<std::string> asked;
    if (Refusal bad = csv_fields(list, key_of(option(Opt::free)), asked))
        return refused(Opt::free, bad.why);
    for (const std::string &one : asked) {
        auto it = std::find_if(offered.begin(), offered.end(), [&](const auto &p) { return p.first == one; });
        if (it == offered.end())
            return refused(Opt::free, "'" + shown(one) + "' is not a parameter to fit of a " + r.shape->name + " (" +
                                          either(names) + ")");
        if (std::find(seen.begin(), seen.end(), one) != seen.end())
            return refused(Opt::free, "'" + shown(one) + "' is named twice");
        seen.push_back(one);
        free.push_back(it->second);
    }
    return {};
}

// Where the fit starts: each free parameter's value as the tank has it;
// whether a size is free; where the tilt and the offset stand among them.
Refusal starts_of(const Asked &a, const Request &r, const std::vector<Free> &free, std::vector<double> &start, bool &sized,
                  int &tilt_at, int &offset_at)
{
    start.clear();
    sized = false;
    tilt_at = offset_at = -1;
    for (Free f : free) {
        size_t at = static_cast<size_t>(f.dim);
        if ((f == Free::dimension && a.dims.size() <= at) || (f == Free::axis && a.length.empty()))
            return refused(Opt::free, "give the " + name_of(*r.shape, f) + " to fit it from");
        double v = 0;
        if (f == Free::tilt)
            v = r.tank.lie.tilt;
        else if (f == Free::dimension)
            read_plain(a.dims[at], v);
        else if (f == Free::axis)
            read_plain(a.length, v);
        if (f == Free::tilt)
            tilt_at = static_cast<int>(start.size());
        if (f == Free::offset)
            offset_at = static_cast<int>(start.size());
        sized = sized || f == Free::dimension || f == Free::axis;
        start.push_back(v);
    }
    return {};
}

// Where both the tilt and the offset are free: fitted both where the
// ledger tells them apart, else (asked for both) refused with what each
// alone gives, else the one it measures, said in the fit's note.
Refusal tilt_or_zero(const Asked &a, const Days &d, const Apart &at_start, std::vector<Free> &free,
                     std::vector<double> &start, Fit &fit)
{
    const std::string &name = at_start.name;
    size_t n = d.stick.size(), quiet = at_start.quiet;
    double depth = at_start.depth, mark = at_start.mark, lo = at_start.lo, hi = at_start.hi;
    int tilt_at = at_start.tilt_at, offset_at = at_start.offset_at;
    const std::vector<double> &first = at_start.first;
    // A tilt and a stick's zero both move the level at the opening, alike
    // unless the ledger goes down to where the surface no longer spans the
    // tank; and a tilt barely moves it at an opening near the middle.
    // Told apart (their columns of J at the start not alike), both are
    // fitted; else, asked for both, the reason and what each alone gives.
    // By default both where the ledger measures the tilt to within 0.01
    // with the zero, else the tilt alone where it measures it so alone (an
    // opening away from the middle), else the zero.
    fit.note.clear();
    if (tilt_at >= 0 && offset_at >= 0 && free.size() == 2) {
        Problem problem{&a, &free, &d, &fit.unit, static_cast<int>(n), depth};
        Eigen::NumericalDiff<Problem> numeric(problem, 1e-7);
        Eigen::MatrixXd J(static_cast<Eigen::Index>(n), 2);
        numeric.df(Eigen::Map<const Eigen::VectorXd>(start.data(), 2), J);
        double cosine = J.col(0).dot(J.col(1)) / (J.col(0).norm() * J.col(1).norm());
        Solved at{Eigen::Map<const Eigen::VectorXd>(start.data(), 2), J, first, ""};
        double tilt_error = errors(at, quiet - d.others.size() - 2, mark)[static_cast<size_t>(tilt_at)];
        if (!(std::fabs(cosine) <= 0.995) || (a.free.empty() && !(tilt_error < 0.01))) {
            Solved each[2];
            double se[2] = {HUGE_VAL, HUGE_VAL};
            for (int k = 0; k < 2; ++k) {
                std::vector<Free> one = {{k == 0 ? Free::tilt : Free::offset}};
                std::vector<double> from = {k == 0 ? start[static_cast<size_t>(tilt_at)] : 0.0};
                each[k] = solve(a, one, from, d, fit.unit, depth);
                if (each[k].why.empty())
                    se[k] = errors(each[k], quiet - d.others.size() - 1, mark)[0];
            }
            if (!each[1].why.empty())
                return refused_file(name + ": " + each[1].why);
            std::string words = each[0].why.empty() ? "a tilt of " + fixed(5, each[0].x[0]) + " or a zero of " +
                                                          fixed(3, each[1].x[0]) + " fits it as well"
                                                    : "a tilt barely moves them: a zero of " + fixed(3, each[1].x[0]) + " fits it";
            if (!a.free.empty())
                return refused_file(name + ": the ledger cannot tell the tilt from the offset: they move the days' "
                                    "volumes alike while the level stays between " + shortest(lo) + " and " +
                                    shortest(hi) + " (" + words + "); fit one of them");
            int k = se[0] < 0.01 ? 0 : 1;
            free = {{k == 0 ? Free::tilt : Free::offset}};
            start = {k == 0 ? start[static_cast<size_t>(tilt_at)] : 0.0};
            fit.note = std::string("The ledger cannot tell a tilt from the stick's zero here (") + words + "): the " +
                       (k == 0 ? "tilt" : "zero") + " alone is fitted";
        }
    }
    return {};
}

// The fitted parameters with their errors; a tilt whose mirror fits the
// days alike (dipped at the middle of a tank whose ends are alike) known
// by its size alone.
void parameters_of(const Asked &a, const Request &r, const std::vector<Free> &free, const Days &d,
                   const std::vector<double> &se, Eigen::VectorXd &x, Fit &fit)
{
    size_t p = free.size();
    fit.parameters.clear();
    for (size_t k = 0; k < p; ++k) {
        fit.parameters.push_back({name_of(*r.shape, free[k]), x[static_cast<Eigen::Index>(k)], se[k]});
        // Dipped where a tilt's mirror leaves every day's volume as it is
        // (the middle of a tank whose ends are alike), the days give the
        // tilt's size and not its sign.
        if (free[k].kind != Free::tilt || x[static_cast<Eigen::Index>(k)] == 0)
            continue;
        Eigen::VectorXd mirror = x;
        mirror[static_cast<Eigen::Index>(k)] = -mirror[static_cast<Eigen::Index>(k)];
        std::vector<double> here, there;
        if (!residuals(a, free, x.data(), d, fit.unit, here) || !residuals(a, free, mirror.data(), d, fit.unit, there))
            continue;
        double h = 0, t = 0;
        for (size_t i = 0; i < here.size(); ++i) {
            h += here[i] * here[i];
            t += there[i] * there[i];
        }
        if (std::fabs(h - t) <= 1e-9 * h) {
            Fitted &f = fit.parameters.back();
            f.either_sign = true;
            f.value = std::fabs(f.value);
            x[static_cast<Eigen::Index>(k)] = f.value;
            fit.note += std::string(fit.note.empty() ? "" : "; ") + "a tilt of " + fixed(5, f.value) +
                        " either way fits the ledger alike (dipped at the middle of a tank whose ends are alike): its "
                        "size is known, not its sign";
        }
    }
}

// The tank of the fit, as asked with the fitted parameters.
Refusal fitted_tank(const Asked &a, const Request &r, const Ledger &l, const Days &d, const std::vector<Free> &free,
                    const Eigen::VectorXd &x, const std::string &name, Fit &fit)
{
    size_t p = free.size();
    // The tank file of the fitted tank: its zero the tank's own plus the
    // fitted correction. A zero that puts a reading outside the tank is no
    // fit; one below the tank's bottom is the stick's zero below its foot.
    fit.tank = a;
    for (size_t k = 0; k < p; ++k) {
        std::string v = shortest(x[static_cast<Eigen::Index>(k)]);
        double zero = r.offset + x[static_cast<Eigen::Index>(k)];
        if (free[k].kind == Free::offset)
            for (size_t i = 0; i < d.stick.size(); ++i)
                if (!(d.stick[i] + zero >= 0 && d.stick[i] + zero <= r.tank.depth))
                    return refused_file(name + ": the fitted zero " + fixed(3, zero) + " puts the reading of " +
                                        l.rows[i].date + ", " + shortest(d.stick[i]) + ", outside the tank");
        switch (free[k].kind) {
        case Free::tilt: fit.tank.tilt = v; break;
        case Free::offset:
            fit.tank.offset = zero != 0 ? shortest(zero) : "";
            break;
        case Free::dimension: fit.tank.dims[static_cast<size_t>(free[k].dim)] = v; break;
        case Free::axis: fit.tank.length = v; break;
        }
    }
    return {};
}

} // namespace

Refusal fit_of(const std::string &csv, const std::string &name, const Asked &a, const Request &r, Fit &fit)
{
    Ledger l;
    if (Refusal bad = ledger_of(csv, name, a, r, l))
        return bad;
    fit.unit = l.unit;
    Days d = days_of(l, r);
    std::vector<Free> free;
    if (Refusal bad = free_of(a, r, free))
        return bad;
    std::vector<double> start;
    bool sized = false;
    int tilt_at = -1, offset_at = -1;
    if (Refusal bad = starts_of(a, r, free, start, sized, tilt_at, offset_at))
        return bad;
    std::vector<double> back;
    for (double h : d.runs.hours)
        back.push_back(-h);
    d.others = {back};
    if (!sized)
        d.others.push_back(d.runs.sold);
    size_t n = d.stick.size(), quiet = n - static_cast<size_t>(d.runs.count), need = free.size() + d.others.size() + 3;
    if (quiet < need)
        return refused_file(name + ": " + std::to_string(quiet) + " days without a delivery cannot fit " +
                            std::to_string(free.size()) + " parameters: give at least " + std::to_string(need));
    double lo = d.stick[0], hi = d.stick[0];
    for (double s : d.stick) {
        lo = std::fmin(lo, s);
        hi = std::fmax(hi, s);
    }
    if (hi - lo < 0.2 * r.tank.depth)
        return refused_file(name + ": the level moves over " + shortest(hi - lo) + " of the depth " +
                            shortest(r.tank.depth) + ": the ledger cannot tell the parameters apart (a fifth of it at least)");
    std::vector<double> before = over_short(a, free, start.data(), d, fit.unit), first;
    if (before.size() < 2 || !residuals(a, free, start.data(), d, fit.unit, first))
        return refused_file(name + ": the tank as given gives no volumes");
    double depth = r.tank.depth, mark = reading_mark(l, r);
    Apart apart{name, quiet, depth, mark, lo, hi, tilt_at, offset_at, first};
    if (Refusal bad = tilt_or_zero(a, d, apart, free, start, fit))
        return bad;
    Solved s = solve(a, free, start, d, fit.unit, depth);
    if (!s.why.empty())
        return refused_file(name + ": " + s.why);
    size_t p = free.size();
    std::vector<double> after = over_short(a, free, s.x.data(), d, fit.unit);
    std::vector<double> se = errors(s, quiet - d.others.size() - p, mark);
    for (double e : se)
        if (!(e > 0 && std::isfinite(e)))
            return refused_file(name + ": the ledger cannot tell the parameters apart");
    parameters_of(a, r, free, d, se, s.x, fit);
    fit.spread_before = spread(before);
    fit.spread_after = spread(after);
    fit.days = static_cast<int>(quiet);
    if (Refusal bad = fitted_tank(a, r, l, d, free, s.x, name, fit))
        return bad;
    // The file says what was fitted, and to what: a leak in that ledger may
    // be in the fit's tank instead of in the days.
    std::string what;
    for (const Fitted &f : fit.parameters)
        what += (what.empty() ? "" : ", ") + f.name + " " + shortest(f.value) + (f.either_sign ? " either way" : "");
    fit.tank.fitted = what + ", to a ledger's " + std::to_string(fit.days) + " days";
    if (Refusal bad = request_of(without_product(fit.tank), fit.request))
        return bad;
    return {};
}


// The tank fitted from the meters: the tilt, the stick's zero, the
// diameter and the length that make the stick's volume changes best match
// the book's (delivered less sold) over a ledger, by Levenberg–Marquardt
// (Eigen's), each with its standard error from the residuals.
#include "books.h"

#include "exact.h"
#include "typed.h"

#include <Eigen/Dense>
#include <unsupported/Eigen/NonLinearOptimization>
#include <unsupported/Eigen/NumericalDiff>

#include <cmath>
#include <cstdio>

namespace {

// The values index free_names and are cast from its positions, so the two lists must keep the same
// order, and the loop in fit_of that matches names counts four of them.
enum class Free { tilt, offset, diameter, length };
const char *const free_names[] = {"tilt", "offset", "diameter", "length"};

// The over or short of each day but the first, for the tank asked with
// these values of the free parameters; false where no such tank is.
struct Days {
    std::vector<double> stick, water, delivered, sold;
};

// Puts the trial values x into a copy of the asked tank, has it judged like a typed one, and
// leaves one residual per day in out, so n + 1 dips give n residuals. Writing a diameter goes
// straight to dims[0], which is why fit_of first refuses to fit one that was not given.
bool residuals(const Asked &base, const std::vector<Free> &free, const double *x, const Days &d, const Books_unit &u,
               std::vector<double> &out, Request *made = nullptr)
{
    Asked a = base;
    double zero = 0;
    for (size_t k = 0; k < free.size(); ++k) {
        // The trial value travels as text because a tank is asked in text; a rounded text would
        // hide the tiny steps the numerical derivatives take.
        std::string v = shortest(x[k]);
        switch (free[k]) {
        case Free::tilt: a.tilt = v; break;
        case Free::offset: zero = x[k]; break;
        case Free::diameter: a.dims[0] = v; break;
        case Free::length: (a.dims.size() > 1 ? a.dims[1] : a.length) = v; break;
        }
    }
    Request r;
    if (request_of(without_product(a), r))
        return false;
    if (made)
        *made = r;
    // The highest reading the stick can show: the depth less the part of the stick below its zero.
    double top = r.tank.depth - r.offset;
    auto volume = [&](double reading) {
        // A trial zero can push a reading below the foot or above the top, so the level is held
        // within the tank instead of failing the whole trial.
        double at = std::fmin(std::fmax(reading + zero, 0.0), top);
        return fill_row(r, at).volume * r.volumes.unit->litres / u.litres;
    };
    out.clear();
    // A water reading of 0 means no water. Calling volume(0) for it would subtract whatever lies
    // below the stick's zero when that is above the foot.
    double before = volume(d.stick[0]) - (d.water[0] > 0 ? volume(d.water[0]) : 0);
    for (size_t i = 1; i < d.stick.size(); ++i) {
        double now = volume(d.stick[i]) - (d.water[i] > 0 ? volume(d.water[i]) : 0);
        // The change the stick shows less the change the books expect. From 1000 to 1195 with 500
        // delivered and 300 sold gives 195 - 500 + 300 = -5, five short.
        out.push_back(now - before - d.delivered[i] + d.sold[i]);
        before = now;
    }
    for (double v : out)
        if (!std::isfinite(v))
            return false;
    return true;
}

// The sample standard deviation, taken about the mean, so a constant daily loss does not widen it:
// 1, 2, 3 give 1. It divides by the count less one and so needs at least two values, which
// fit_of's minimum of days ensures.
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
    // Borrowed pointers to fit_of's own arguments and locals, which must outlive the solver.
    const Asked *base;
    const std::vector<Free> *free;
    const Days *days;
    const Books_unit *unit;
    // The number of residuals, one less than the dips; operator() copies exactly this many from
    // out.
    int m;
    int inputs() const { return static_cast<int>(free->size()); }
    int values() const { return m; }
    int operator()(const Eigen::VectorXd &x, Eigen::VectorXd &f) const
    {
        std::vector<double> out;
        if (!residuals(*base, *free, x.data(), *days, *unit, out))
            return -1;   // no such tank: the solver steps back
        for (int i = 0; i < m; ++i)
            f[i] = out[static_cast<size_t>(i)];
        return 0;
    }
};

} // namespace

// Reads the ledger, settles what is free and where each parameter starts, checks that the data can
// carry the fit, solves, then tests the solution's Jacobian before deriving errors from it. The
// refusals come in that order, and fit is complete only when the returned refusal is empty.
Refusal fit_of(const std::string &csv, const std::string &name, const Asked &a, const Request &r, Fit &fit)
{
    Ledger l;
    if (Refusal bad = ledger_of(csv, name, a, r, l))
        return bad;
    fit.unit = l.unit;
    Days d;
    for (const Ledger_row &w : l.rows) {
        d.stick.push_back(w.stick);
        d.water.push_back(w.water);
        d.delivered.push_back(w.first ? 0 : w.delivered);
        d.sold.push_back(w.first ? 0 : w.sold);
    }
    // What is free: the tilt and the offset unless asked (a tank that does
    // not lie has no tilt).
    std::vector<Free> free;
    std::string list = !a.free.empty() ? lowered(a.free) : r.shape->is.lies ? "tilt,offset" : "offset";
    // The bound includes list.size() so that a trailing comma yields an empty name, which is
    // refused: "tilt," gives "tilt" and then "".
    for (size_t at = 0; at <= list.size();) {
        size_t comma = list.find(',', at);
        std::string one = list.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        bool known = false;
        for (int k = 0; k < 4; ++k)
            if (one == free_names[k]) {
                free.push_back(static_cast<Free>(k));
                known = true;
            }
        if (!known)
            return refused(Opt::free, "'" + shown(one) + "' is not a parameter to fit (tilt, offset, diameter, length)");
        if (comma == std::string::npos)
            break;
        at = comma + 1;
    }
    std::vector<double> start;
    for (Free f : free) {
        if (f == Free::tilt && !r.shape->is.lies)
            return refused(Opt::free, "a tilt only for a lying tank with standard heads");
        // The solver needs a starting value, and a length may stand either as the second dimension
        // or in its own field.
        if ((f == Free::diameter && a.dims.empty()) || (f == Free::length && a.dims.size() < 2 && a.length.empty()))
            return refused(Opt::free, std::string("give the ") + free_names[static_cast<int>(f)] + " to fit it from");
        double v = 0;
        if (f == Free::tilt)
            v = r.tank.lie.tilt;
        else if (f == Free::diameter)
            read_plain(a.dims[0], v);
        else if (f == Free::length)
            read_plain(a.dims.size() > 1 ? a.dims[1] : a.length, v);
        start.push_back(v);
    }
    size_t n = d.stick.size() - 1, p = free.size();
    // Leaves at least three degrees of freedom for the standard errors. Two parameters need 5
    // days, which is 6 dips.
    if (n < p + 3)
        return refused_file(name + ": " + std::to_string(n) + " days cannot fit " + std::to_string(p) +
                            " parameters: give at least " + std::to_string(p + 3));
    double lo = d.stick[0], hi = d.stick[0];
    for (double s : d.stick) {
        lo = std::fmin(lo, s);
        hi = std::fmax(hi, s);
    }
    // For a depth of 2.5 the readings must range over at least 0.5.
    if (hi - lo < 0.2 * r.tank.depth)
        return refused_file(name + ": the level moves over " + shortest(hi - lo) + " of the depth " +
                            shortest(r.tank.depth) + ": the ledger cannot tell the parameters apart (a fifth of it at least)");
    std::vector<double> before;
    if (!residuals(a, free, start.data(), d, fit.unit, before))
        return refused_file(name + ": the tank as given gives no volumes");
    Problem problem{&a, &free, &d, &fit.unit, static_cast<int>(n)};
    // Eigen steps each parameter by the square root of this times its size, about 0.0003 of it, or
    // by that root itself where the parameter is 0, as the offset is at the start.
    Eigen::NumericalDiff<Problem> numeric(problem, 1e-7);
    Eigen::LevenbergMarquardt<Eigen::NumericalDiff<Problem>> lm(numeric);
    Eigen::VectorXd x = Eigen::Map<Eigen::VectorXd>(start.data(), static_cast<Eigen::Index>(p));
    // Numerical derivatives count towards this limit too: each Jacobian costs one evaluation more
    // than there are parameters.
    lm.parameters.maxfev = 400;
    lm.minimize(x);
    std::vector<double> after;
    Request made;
    // Evaluated afresh at x, since the solver's last trial need not be the point it kept.
    if (!residuals(a, free, x.data(), d, fit.unit, after, &made))
        return refused_file(name + ": the fit found no tank");
    // The standard errors: s² (JᵀJ)⁻¹ at the solution.
    Eigen::MatrixXd J(static_cast<Eigen::Index>(n), static_cast<Eigen::Index>(p));
    numeric.df(x, J);
    // A parameter the days' volumes do not move (a thousandth of its scale
    // moves them by a billionth of the capacity or less, rounding's
    // share), or parameters that move them alike,
    // cannot be told apart: their columns of J, scaled to one, lose rank.
    double capacity = r.volumes.capacity * r.volumes.unit->litres / fit.unit.litres;
    Eigen::MatrixXd unit_j = J;
    for (size_t k = 0; k < p; ++k) {
        Eigen::Index c = static_cast<Eigen::Index>(k);
        // Tilt and offset may well be 0, so their steps are not taken from their starting values;
        // a length of 8 gives 0.008.
        double step = free[k] == Free::tilt ? 0.001 : free[k] == Free::offset ? 0.001 * r.tank.depth : 0.001 * std::fabs(start[k]);
        double norm = J.col(c).norm();
        // Written as a negation so that a NaN norm is refused too, and a zero one never reaches
        // the division below. With a capacity of 40000 and 25 days the bound is 0.0002. A name
        // listed twice ends here: residuals lets the later value overwrite the earlier, whose
        // column is then zero.
        if (!(norm * step > 1e-9 * capacity * std::sqrt(static_cast<double>(n))))
            return refused_file(name + ": the ledger cannot tell the " + free_names[static_cast<int>(free[k])] +
                                " apart: the days' volumes do not move with it");
        unit_j.col(c) /= norm;
    }
    Eigen::ColPivHouseholderQR<Eigen::MatrixXd> ranked(unit_j);
    // Relative to the largest pivot; with columns of length one, the parameters' differing units
    // do not sway the rank.
    ranked.setThreshold(1e-8);
    if (ranked.rank() < static_cast<Eigen::Index>(p))
        return refused_file(name + ": the ledger cannot tell " + list + " apart");
    // Coefficient by coefficient: a few columns need no blocked product.
    Eigen::MatrixXd JtJ = J.transpose().lazyProduct(J);
    Eigen::ColPivHouseholderQR<Eigen::MatrixXd> qr(JtJ);
    double rss = 0;
    for (double e : after)
        rss += e * e;
    // The residual variance scales the inverse: a sum of squares of 12 over 10 days and 2
    // parameters gives 1.5. The errors are the roots of the diagonal, held at 0 or above against
    // rounding.
    Eigen::MatrixXd cov = qr.inverse() * (rss / static_cast<double>(n - p));
    fit.parameters.clear();
    for (size_t k = 0; k < p; ++k)
        fit.parameters.push_back({free_names[static_cast<int>(free[k])], x[static_cast<Eigen::Index>(k)],
                                  std::sqrt(std::fmax(cov(static_cast<Eigen::Index>(k), static_cast<Eigen::Index>(k)), 0.0))});
    fit.spread_before = spread(before);
    fit.spread_after = spread(after);
    fit.days = static_cast<int>(n);
    // The tank file of the fitted tank: its zero where the stick reads low.
    fit.tank = a;
    for (size_t k = 0; k < p; ++k) {
        std::string v = shortest(x[static_cast<Eigen::Index>(k)]);
        switch (free[k]) {
        case Free::tilt: fit.tank.tilt = v; break;
        case Free::offset: fit.tank.offset = x[static_cast<Eigen::Index>(k)] > 0 ? v : ""; break;
        case Free::diameter: fit.tank.dims[0] = v; break;
        case Free::length: (fit.tank.dims.size() > 1 ? fit.tank.dims[1] : fit.tank.length) = v; break;
        }
    }
    // The fitted tank passes the same judging as a typed one, and its refusal is returned although
    // the figures above are already filled in.
    if (Refusal bad = request_of(without_product(fit.tank), fit.request))
        return bad;
    return {};
}

// Json carries the parameters, the days and both spreads; csv carries the parameters alone, so its
// rows keep one shape. Both write numbers through exact, while the text output rounds them for
// reading.
std::string fit_text(const Request &r, const Fit &f)
{
    std::string s;
    if (r.format == Format::json) {
        s = "{\"unit\":\"" + std::string(f.unit.name) + "\",\"days\":" + std::to_string(f.days) + ",\"parameters\":{";
        for (size_t k = 0; k < f.parameters.size(); ++k)
            s += std::string(k ? "," : "") + "\"" + f.parameters[k].name + "\":{\"value\":" + exact(f.parameters[k].value) +
                 ",\"standard_error\":" + exact(f.parameters[k].standard_error) + "}";
        return s + "},\"spread_before\":" + exact(f.spread_before) + ",\"spread_after\":" + exact(f.spread_after) + "}\n";
    }
    if (r.format == Format::csv) {
        s = "parameter,value,standard_error\r\n";
        for (const Fitted &p : f.parameters)
            s += std::string(p.name) + "," + exact(p.value) + "," + exact(p.standard_error) + "\r\n";
        return s;
    }
    char line[256];
    for (const Fitted &p : f.parameters) {
        std::snprintf(line, sizeof line, "%s = %.6g (standard error %.2g)\n", p.name, p.value, p.standard_error);
        s += line;
    }
    std::snprintf(line, sizeof line, "Over or short: spread %.3f %s a day as given, %.3f fitted (%d days)\n",
                  f.spread_before, f.unit.name, f.spread_after, f.days);
    s += line;
    return s;
}

// The 2004 correction follows the 1980 correlations of the expansion
// coefficient with density, taken on the IPTS-68 temperature scale: the
// temperature and the base density are shifted there first, and the
// factor is exp(−α Δt (1 + 0.8 α (Δt + δ60))). The metric bases go
// through 60 °F. Nothing in between is rounded; the factor is, to
// 0.00001, at the end.
#include "vcf.h"

#include "exact.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr double delta60 = 0.01374979547;   // °F, twice the IPTS-68 offset at 60 °F
constexpr double base68 = 60.0068749;        // 60 °F on the IPTS-68 scale, as the standard rounds it
constexpr double t_lo = -58.0, t_hi = 302.0, p_hi = 1500.0;
constexpr double alpha_lo = 230.0e-6, alpha_hi = 930.0e-6;

// A group of products and its constants: α60 = (K0/ρ + K1)/ρ + K2,
// chosen by the density at 60 °F from lo (included) to hi (excluded, but
// for the top of the range); da steps the search for a base density.
struct Group {
    const char *name;
    double k0, k1, k2, da, lo, hi;
};

const Group crude = {"crude oil", 341.0957, 0, 0, 2.0, 610.6, 1163.5};
const Group refined[4] = {
    {"gasoline", 192.4571, 0.2438, 0, 1.5, 610.6, 770.3520},
    {"transition zone", 1489.0670, 0, -0.00186840, 8.5, 770.3520, 787.5195},
    {"jet fuel", 330.3010, 0, 0, 2.0, 787.5195, 838.3127},
    {"fuel oil", 103.8720, 0.2701, 0, 1.3, 838.3127, 1163.5},
};
const Group lube = {"lubricating oil", 0, 0.34878, 0, 1.0, 800.9, 1163.5};

const Group &group_of(Commodity c, double rho60)
{
    if (c == Commodity::crude)
        return crude;
    if (c == Commodity::lube)
        return lube;
    for (const Group &g : refined)
        if (rho60 < g.hi)
            return g;
    return refined[3];
}

// The densities at 60 °F each product is correlated over, and those an
// observation may have.
double rho60_lo(Commodity c) { return c == Commodity::lube ? 800.9 : 610.6; }
constexpr double rho60_hi = 1163.5;
double observed_lo(Commodity c) { return c == Commodity::crude ? 470.5 : c == Commodity::refined ? 470.4 : 714.3; }
double observed_hi(Commodity c) { return c == Commodity::crude ? 1201.8 : c == Commodity::refined ? 1209.5 : 1208.3; }

Correction failed(Fault fault, const std::string &why)
{
    Correction r;
    r.error = why;
    r.fault = fault;
    return r;
}

std::string outside(const char *what, double lo, double hi, double v, const char *unit)
{
    return std::string(what) + " must lie between " + shortest(lo) + " and " + shortest(hi) + unit + ", not " +
           shortest(v) + unit;
}

// The conditions' checks: a temperature and a pressure within the
// standard's limits (a pressure below 0 taken as 0), a special liquid's
// coefficient within its own.
Correction conditions(double t, double &p, Commodity c, double alpha)
{
    if (!(t >= t_lo && t <= t_hi))
        return failed(Fault::temperature, outside("the temperature", t_lo, t_hi, t, " °F"));
    if (p < 0)
        p = 0;
    if (!(p <= p_hi))
        return failed(Fault::pressure, outside("the pressure", 0, p_hi, p, " psig"));
    if (c == Commodity::special && !(alpha >= alpha_lo && alpha <= alpha_hi))
        return failed(Fault::coefficient, outside("the expansion coefficient", alpha_lo, alpha_hi, alpha, " per °F"));
    return {};
}

// The standard's steps from the base density on, at t* on the IPTS-68
// scale: the density shifted to that scale, α60, the factors.
Correction factors(double rho60, double tstar, double p, Commodity c, double alpha, double *da = nullptr)
{
    Correction r;
    r.rho60 = rho60;
    double rstar;
    if (c == Commodity::special) {
        rstar = rho60 * std::exp(0.5 * alpha * delta60 * (1 + 0.4 * alpha * delta60));
        if (da)
            *da = 0;
    } else {
        const Group &g = group_of(c, rho60);
        double A = 0.5 * delta60 * ((g.k0 / rho60 + g.k1) / rho60 + g.k2);
        double B = (2 * g.k0 + g.k1 * rho60) / (g.k0 + (g.k1 + g.k2 * rho60) * rho60);
        rstar = rho60 * (1 + (std::exp(A * (1 + 0.8 * A)) - 1) / (1 + A * (1 + 1.6 * A) * B));
        alpha = (g.k0 / rstar + g.k1) / rstar + g.k2;
        if (da)
            *da = g.da;
    }
    r.rho_star = rstar;
    r.alpha = alpha;
    double dt = tstar - base68;
    r.ctl = std::exp(-alpha * dt * (1 + 0.8 * alpha * (dt + delta60)));
    r.fp = std::exp(-1.9947 + 0.00013427 * tstar + (793920 + 2326 * tstar) / (rstar * rstar));
    r.cpl = 1 / (1 - 1e-5 * r.fp * p);
    r.ctpl = round_to(r.ctl * r.cpl, 0.00001);
    r.rho = r.ctl * r.cpl * rho60;
    return r;
}

double clipped(double rho, Commodity c)
{
    if (c == Commodity::special)
        return rho;
    return std::fmin(std::fmax(rho, rho60_lo(c)), rho60_hi);
}

} // namespace

double api_density(double api) { return 141.5 * water_60f / (api + 131.5); }
double density_api(double rho60) { return 141.5 * water_60f / rho60 - 131.5; }

double ipts68(double t)
{
    const double a[8] = {-0.148759, -0.267408, 1.080760, 1.269056, -4.089591, -1.871251, 7.438081, -3.536296};
    double c = (t - 32) / 1.8, tau = c / 630;
    double d = a[7];
    for (int i = 6; i >= 0; --i)
        d = a[i] + d * tau;
    d *= tau;
    return 1.8 * (c - d) + 32;
}

double round_to(double x, double delta)
{
    if (!std::isfinite(x) || x == 0)
        return x;
    // x as digits N × 10^-e, delta as m × 10^-k, m of 1, 2 or 5.
    auto decimal = [](double v, long long &n, int &e) {
        std::string s = exact(std::fabs(v)), digits;
        size_t at = s.find('e');
        int exp10 = at == std::string::npos ? 0 : std::atoi(s.c_str() + at + 1);
        std::string m = s.substr(0, at);
        size_t dot = m.find('.');
        int frac = dot == std::string::npos ? 0 : static_cast<int>(m.size() - dot - 1);
        for (char c : m)
            if (c != '.')
                digits += c;
        n = std::atoll(digits.c_str());
        e = frac - exp10;
    };
    long long n, m;
    int e, k;
    decimal(x, n, e);
    decimal(delta, m, k);
    // Y = |x| / delta = n × 10^(k−e) / m: its whole part and what is left,
    // over the denominator.
    __extension__ __int128 num = n, den = m;
    for (int i = 0; i < k - e; ++i)
        num *= 10;
    for (int i = 0; i < e - k; ++i)
        den *= 10;
    __extension__ __int128 whole = num / den, left = num % den;
    if (2 * left > den || (2 * left == den && whole % 2 == 1))
        ++whole;
    // sign × whole × m × 10^-k, read back as the nearest double.
    __extension__ __int128 q = whole * m;
    char digits[64], *at = digits + sizeof digits;
    *--at = '\0';
    do {
        *--at = static_cast<char>('0' + static_cast<int>(q % 10));
        q /= 10;
    } while (q > 0);
    char text[96];
    std::snprintf(text, sizeof text, "%s%se-%d", x < 0 ? "-" : "", at, k);
    return std::strtod(text, nullptr);
}

Correction at_60f(double rho60, double t, double p, Commodity c, double alpha, bool checked)
{
    if (checked) {
        if (Correction bad = conditions(t, p, c, alpha); bad.fault != Fault::none)
            return bad;
        if (c != Commodity::special && !(rho60 >= rho60_lo(c) && rho60 <= rho60_hi))
            return failed(Fault::density, outside("the density at 60 °F", rho60_lo(c), rho60_hi, rho60, " kg/m³"));
    }
    return factors(rho60, ipts68(t), p < 0 ? 0 : p, c, alpha);
}

Correction from_observed(double observed, double t, double p, Commodity c, double alpha, const char *what)
{
    if (Correction bad = conditions(t, p, c, alpha); bad.fault != Fault::none)
        return bad;
    if (c != Commodity::special && !(observed >= observed_lo(c) && observed <= observed_hi(c)))
        return failed(Fault::density, outside(what, observed_lo(c), observed_hi(c), observed, " kg/m³"));
    double tstar = ipts68(t), dt0 = t - 60;
    double rho = clipped(observed, c);
    for (int m = 0; m < 15; ++m) {
        double da;
        Correction r = factors(rho, tstar, p, c, alpha, &da);
        r.steps = m;
        if (std::fabs(observed - rho * r.ctl * r.cpl) < 0.000001) {
            if (c != Commodity::special && !(rho >= rho60_lo(c) && rho <= rho60_hi))
                return failed(Fault::density, outside("the density at 60 °F", rho60_lo(c), rho60_hi, rho, " kg/m³"));
            return r;
        }
        double E = observed / (r.ctl * r.cpl) - rho;
        double DT = da * r.alpha * dt0 * (1 + 1.6 * r.alpha * dt0);
        double DP = -2 * r.cpl * p * r.fp * (7.93920 + 0.02326 * t) / (rho * rho);
        rho = clipped(rho + E / (1 + DT + DP), c);
    }
    return failed(Fault::density, "the density at 60 °F must lie between " + shortest(rho60_lo(c)) + " and " + shortest(rho60_hi) +
                  " kg/m³, and none there gives " + what + " " + shortest(observed) + " kg/m³ (15 steps)");
}

Correction at_metric(double rho_base, double base_c, double t_c, double p, Commodity c, double alpha_c)
{
    if (!(t_c >= -50 && t_c <= 150))
        return failed(Fault::temperature, outside("the temperature", -50, 150, t_c, " °C"));
    // A coefficient per °C within the standard's limits per °F, compared
    // in the unit typed: 230 and 930 × 10⁻⁶ per °F are 414 and 1674 per °C.
    if (c == Commodity::special && !(alpha_c >= 414.0e-6 && alpha_c <= 1674.0e-6))
        return failed(Fault::coefficient, outside("the expansion coefficient", 414.0e-6, 1674.0e-6, alpha_c, " per °C"));
    double alpha = c == Commodity::special ? std::fmin(std::fmax(alpha_c / 1.8, alpha_lo), alpha_hi) : alpha_c / 1.8;
    std::string what = "the density at " + shortest(base_c) + " °C";
    Correction base = from_observed(rho_base, 1.8 * base_c + 32, 0, c, alpha, what.c_str());
    if (!base.error.empty())
        return base;
    Correction r = at_60f(base.rho60, 1.8 * t_c + 32, p, c, alpha);
    if (!r.error.empty())
        return r;
    r.ctl_base = base.ctl;
    r.ctl = r.ctl / base.ctl;
    r.ctpl = round_to(r.ctl * r.cpl, 0.00001);
    r.rho = r.ctl * r.cpl * rho_base;
    r.steps = base.steps;
    return r;
}

Correction metric_from_observed(double observed, double base_c, double t_c, double p, Commodity c, double alpha_c)
{
    if (!(t_c >= -50 && t_c <= 150))
        return failed(Fault::temperature, outside("the temperature", -50, 150, t_c, " °C"));
    // A coefficient per °C within the standard's limits per °F, compared
    // in the unit typed: 230 and 930 × 10⁻⁶ per °F are 414 and 1674 per °C.
    if (c == Commodity::special && !(alpha_c >= 414.0e-6 && alpha_c <= 1674.0e-6))
        return failed(Fault::coefficient, outside("the expansion coefficient", 414.0e-6, 1674.0e-6, alpha_c, " per °C"));
    double alpha = c == Commodity::special ? std::fmin(std::fmax(alpha_c / 1.8, alpha_lo), alpha_hi) : alpha_c / 1.8;
    Correction r = from_observed(observed, 1.8 * t_c + 32, p, c, alpha);
    if (!r.error.empty())
        return r;
    Correction base = at_60f(r.rho60, 1.8 * base_c + 32, 0, c, alpha, false);
    r.ctl_base = base.ctl;
    r.rho = r.rho60 * base.ctl;
    r.ctl = r.ctl / base.ctl;
    r.ctpl = round_to(r.ctl * r.cpl, 0.00001);
    return r;
}

// ---- The 1980 tables ---------------------------------------------------
//
// α from the base density alone, with no change of temperature scale:
// K0/ρ² + K1/ρ, or A + B/ρ² in the transition zone; the factor
// exp(−α Δt (1 + 0.8 α Δt)) cut to 8 decimals and printed to 4.

namespace {

struct Group1980 {
    double k0, k1, a;   // a: the transition zone's constant term (with k0 as its B)
};

double factor_1980(double alpha, double dt)
{
    double v = std::exp(-alpha * dt * (1 + 0.8 * alpha * dt));
    v = std::trunc(v * 1e8) / 1e8;
    return std::round(v * 1e4) / 1e4;   // half away from zero
}

double alpha_1980(const Group1980 &g, double rho)
{
    if (g.a != 0)
        return g.a + g.k0 / (rho * rho);
    return g.k0 / (rho * rho) + g.k1 / rho;
}

} // namespace

Correction table6_1980(double api, double t, Commodity c, double alpha)
{
    Correction r;
    if (c == Commodity::special) {
        if (!(alpha >= 270.0e-6 && alpha <= 930.0e-6))
            return failed(Fault::coefficient, outside("the expansion coefficient", 270.0e-6, 930.0e-6, alpha, " per °F"));
        double top = alpha <= 510.0e-6 ? 300 : alpha <= 530.0e-6 ? 250 : 200;
        if (!(t >= 0 && t <= top))
            return failed(Fault::temperature, outside("the temperature", 0, top, t, " °F"));
        r.alpha = alpha;
    } else {
        double lo = c == Commodity::lube ? -10 : 0, hi = c == Commodity::refined ? 85 : c == Commodity::lube ? 45 : 100;
        if (!(api >= lo && api <= hi))
            return failed(Fault::density, outside("the API gravity", lo, hi, api, " °API"));
        double top = c == Commodity::lube || api <= 40 ? 300 : api <= 50 ? 250 : 200;
        if (!(t >= 0 && t <= top))
            return failed(Fault::temperature, outside("the temperature", 0, top, t, " °F"));
        Group1980 g = c == Commodity::crude  ? Group1980{341.0957, 0, 0}
                      : c == Commodity::lube ? Group1980{0, 0.34878, 0}
                      : api <= 37.0          ? Group1980{103.8720, 0.2701, 0}
                      : api < 48.0           ? Group1980{330.3010, 0, 0}
                      : api <= 52.0          ? Group1980{1489.0670, 0, -0.00186840}
                                             : Group1980{192.4571, 0.2438, 0};
        r.rho60 = 141.5 * 999.012 / (api + 131.5);
        r.alpha = alpha_1980(g, r.rho60);
    }
    r.ctl = r.ctpl = factor_1980(r.alpha, t - 60);
    return r;
}

Correction table54_1980(double rho15, double t_c, Commodity c, double alpha_c)
{
    Correction r;
    double top;
    if (c == Commodity::special) {
        if (!(alpha_c >= 486.0e-6 && alpha_c <= 1674.0e-6))
            return failed(Fault::coefficient, outside("the expansion coefficient", 486.0e-6, 1674.0e-6, alpha_c, " per °C"));
        top = 150;
        r.alpha = alpha_c;
    } else {
        double lo = c == Commodity::lube ? 801 : c == Commodity::refined ? 653 : 611, hi = c == Commodity::refined ? 1075 : 1164;
        if (!(rho15 >= lo && rho15 <= hi))
            return failed(Fault::density, outside("the density at 15 °C", lo, hi, rho15, " kg/m³"));
        top = c == Commodity::lube || rho15 >= 824 ? 150 : rho15 >= 778.5 ? 120 : 90;
        Group1980 g = c == Commodity::crude  ? Group1980{613.9723, 0, 0}
                      : c == Commodity::lube ? Group1980{0, 0.6278, 0}
                      : rho15 < 770          ? Group1980{346.4228, 0.4388, 0}
                      : rho15 < 788          ? Group1980{2680.3206, 0, -0.00336312}
                      : rho15 < 839          ? Group1980{594.5418, 0, 0}
                                             : Group1980{186.9696, 0.4862, 0};
        r.alpha = alpha_1980(g, rho15);
    }
    if (!(t_c >= -18 && t_c <= top))
        return failed(Fault::temperature, outside("the temperature", -18, top, t_c, " °C"));
    r.ctl = r.ctpl = factor_1980(r.alpha, t_c - 15);
    return r;
}

// A lying tank with standard heads, tilted: the tank turned by the angle
// θ = atan(tilt) about a horizontal axis across it, its right end higher
// for a positive tilt. In the tank's own frame x runs along the axis from
// the left tangent line, y up from the axis; a point lies at the height
// x sin θ + y cos θ. The surface at height H is then, across the axis at
// x, the chord at y = (H − x sin θ) / cos θ of the disc the tank's wall
// makes there (the shell's radius, or a head's radius at that distance
// beyond its tangent line): the liquid is the integral along the axis of
// the circular segments below these chords.
#include "fill.h"
#include "tilted.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The wall's radius at x along the axis: a head's beyond either tangent
// line, the shell's between them, 0 outside the tank.
double wall(const Tank &t, double x)
{
    if (x < 0)
        return head_radius(t.ends[0], -x);
    if (x > t.shell)
        return head_radius(t.ends[1], x - t.shell);
    return t.radius;
}

// The chord's height above the axis at x, for the surface at H.
double chord(const Tank &t, double H, double x)
{
    return (H - x * t.sin_t) / t.cos_t;
}

double slice(const Tank &t, double H, double x)
{
    double r = wall(t, x);
    return r > 0 ? segment_below(r, r + chord(t, H, x)) : 0;
}

// The liquid between x = p and q where the surface is above the wall's
// whole disc: the shell's disc times the length, or the head's volume
// between those distances beyond its tangent line (the volume up to a
// height above its tip, as a standing tank's).
double full(const Tank &t, double p, double q)
{
    double L = t.shell;
    if (p >= 0 && q <= L)
        return t.radius * t.radius * full_pi * (q - p);
    const Head &h = t.ends[q <= 0 ? 0 : 1];
    double near = q <= 0 ? -q : p - L, far = q <= 0 ? -p : q - L;   // beyond the tangent line
    return head_standing(h, h.depth - near) - head_standing(h, h.depth - far);
}

// Gauss-Kronrod, 7 and 15 points on [−1, 1]: the Kronrod nodes and
// weights (those of the Gauss nodes, every other one, last).
const double xk[8] = {0.991455371120812639206854697526329, 0.949107912342758524526189684047851,
                      0.864864423359769072789712788640926, 0.741531185599394439863864773280788,
                      0.586087235467691130294144845693013, 0.405845151377397166906606412076961,
                      0.207784955007898467600689403773245, 0.000000000000000000000000000000000};
const double wk[8] = {0.022935322010529224963732008058970, 0.063092092629978553290700663189204,
                      0.104790010322250183839876322541518, 0.140653259715525918745189590510238,
                      0.169004726639267902826583426598550, 0.190350578064785409913256402421014,
                      0.204432940075298892414161999234649, 0.209482141084727828012999174891714};
const double wg[4] = {0.129484966168869693270611432679082, 0.279705391489276667901467771423780,
                      0.381830050505118944950369775488975, 0.417959183673469387755102040816327};

// The integral of f over [p, q] to an error below tol, by halving where
// the 7- and 15-point rules disagree. Where they differ by no more than
// the rounding of the integrand's own values, or than `floor` (per unit
// of length: the rounding of the whole volume, shared by length),
// halving cannot help: the piece is done (else a tolerance below the
// rounding would halve every piece to the bottom, and the work would
// double at every level). The pieces are counted against a budget; past
// it a piece is done as it stands, and `spent` says so.
template <class F>
double adaptive(F f, double p, double q, double tol, double floor, long &budget, bool &spent, int depth = 0)
{
    double mid = 0.5 * (p + q), half = 0.5 * (q - p);
    double fc = f(mid), k = wk[7] * fc, g = wg[3] * fc, size = wk[7] * std::fabs(fc), fv[14];
    for (int i = 0; i < 7; ++i) {
        double d = half * xk[i], a = f(mid - d), b = f(mid + d), pair = a + b;
        fv[2 * i] = a;
        fv[2 * i + 1] = b;
        k += wk[i] * pair;
        size += wk[i] * (std::fabs(a) + std::fabs(b));
        if (i % 2 == 1)
            g += wg[i / 2] * pair;
    }
    k *= half;
    g *= half;
    // The error of the 15-point rule, estimated as QUADPACK's qk15 does
    // from the rules' difference and the integrand's spread about its mean
    // (the difference itself is mostly the 7-point rule's error).
    double mean = 0.5 * k / half, spread = wk[7] * std::fabs(fc - mean);
    for (int i = 0; i < 7; ++i)
        spread += wk[i] * (std::fabs(fv[2 * i] - mean) + std::fabs(fv[2 * i + 1] - mean));
    spread *= half;
    double err = std::fabs(k - g);
    if (spread != 0 && err != 0)
        err = spread * std::min(1.0, std::pow(200 * err / spread, 1.5));
    double noise = std::max(64 * 2.220446049250313e-16 * size * half, floor * 2 * half);
    if (err <= tol || err <= noise || depth >= 40 || !(half > std::fabs(mid) * 1e-15))
        return k;
    if (--budget < 0) {
        spent = true;
        return k;
    }
    return adaptive(f, p, mid, tol * 0.5, floor, budget, spent, depth + 1) +
           adaptive(f, mid, q, tol * 0.5, floor, budget, spent, depth + 1);
}

// The integral of f over [p, q], a contact at either end or both taken
// out: next to one, x = contact ± w u² makes the 3/2 power smooth.
template <class F>
double across(F f, double p, double q, bool from_p, bool from_q, double tol, double floor, long &budget, bool &spent)
{
    auto near = [&](double at, double w, double share) {
        double size = std::fabs(w);
        return adaptive([&](double u) { return f(at + w * u * u) * 2 * size * u; }, 0, 1, tol * share, floor * size,
                        budget, spent);
    };
    double mid = 0.5 * (p + q);
    if (from_p && from_q)
        return near(p, mid - p, 0.5) + near(q, mid - q, 0.5);
    if (from_p)
        return near(p, q - p, 1);
    if (from_q)
        return near(q, p - q, 1);
    return adaptive(f, p, q, tol, floor, budget, spent);
}

// Whether the head's wall closes round on its tip, as a sphere or an
// ellipsoid does, at the distance `at` beyond the tangent line.
bool round_tip(const Head &h, double at)
{
    switch (h.kind) {
    case HeadKind::hemispherical:
    case HeadKind::ellipsoidal:
    case HeadKind::spherical:
        return true;
    case HeadKind::torispherical:
        return at > h.rise;
    default:
        return false;
    }
}

// A point where the integrand is not smooth, and whether the surface
// touches the wall there (a contact, where the segment grows as the 3/2
// power of the distance).
struct Mark {
    double x;
    bool contact;
};

// Where the surface meets the top or the bottom of a head's wall, from
// the head's own form: beyond the left tangent line x = −z, the chord is
// (H + z sin θ) / cos θ; beyond the right one x = L + z, (H − L sin θ −
// z sin θ) / cos θ.
void head_contacts(const Tank &t, double H, bool right, std::vector<Mark> &marks)
{
    const Head &h = t.ends[right ? 1 : 0];
    double z[4];
    int n = right ? head_crossings(h, (H - t.shell * t.sin_t) / t.cos_t, -t.sin_t / t.cos_t, z)
                  : head_crossings(h, H / t.cos_t, t.sin_t / t.cos_t, z);
    for (int i = 0; i < n; ++i)
        marks.push_back({right ? t.shell + z[i] : -z[i], true});
}

} // namespace

double tilted_volume(const Tank &t, double H)
{
    const Head &left = t.ends[0], &right = t.ends[1];
    double L = t.shell, R = t.radius;
    std::vector<Mark> marks = {{-left.depth, false}, {0, false}, {L, false}, {L + right.depth, false}};
    if (left.kind == HeadKind::torispherical)
        marks.push_back({-left.rise, false});
    if (right.kind == HeadKind::torispherical)
        marks.push_back({L + right.rise, false});
    // Where the surface meets the shell's bottom and top, in closed form.
    for (double side : {-1.0, 1.0}) {
        double x = (H - side * R * t.cos_t) / t.sin_t;
        if (x > 0 && x < L)
            marks.push_back({x, true});
    }
    head_contacts(t, H, false, marks);
    head_contacts(t, H, true, marks);
    std::sort(marks.begin(), marks.end(), [](const Mark &a, const Mark &b) { return a.x < b.x; });
    // The tolerance from what is integrated: the round section's volume
    // (an oval's is that times its stretch, applied after).
    double tol = (t.stretch > 0 ? t.capacity / t.stretch : t.capacity) * 1e-15;
    double span = marks.back().x - marks.front().x, sum = 0;
    long budget = 20000;   // pieces halved; a fill takes a few hundred
    bool spent = false;
    double floor = 64 * 2.220446049250313e-16 * (tol * 1e15) / span;
    auto f = [&](double x) { return slice(t, H, x); };
    for (size_t i = 0; i + 1 < marks.size(); ++i) {
        double p = marks[i].x, q = marks[i + 1].x;
        if (!(q > p))
            continue;
        // Between marks the surface is above the whole disc, below it, or
        // across it throughout; the first two in closed form.
        double mid = 0.5 * (p + q), r = wall(t, mid), c = chord(t, H, mid);
        if (!(c > -r))
            continue;
        if (!(c < r)) {
            sum += full(t, p, q);
            continue;
        }
        double piece = tol * (q - p) / span;
        bool from_p = marks[i].contact, from_q = marks[i + 1].contact;
        // Where a head's wall closes round on its tip, its radius falls as
        // the square root of the distance from the tip: integrated in s,
        // that distance's square root, the slices are smooth up to it.
        if (q <= 0 && round_tip(left, -mid)) {
            double sp = std::sqrt(p + left.depth), sq = std::sqrt(q + left.depth);
            auto g = [&](double u) { return f(-left.depth + u * u) * 2 * u; };
            sum += across(g, sp, sq, from_p, from_q, piece, floor * (sp + sq), budget, spent);
        } else if (p >= L && round_tip(right, mid - L)) {
            double T = L + right.depth, sp = std::sqrt(T - p), sq = std::sqrt(T - q);
            auto g = [&](double u) { return f(T - u * u) * 2 * u; };
            sum += across(g, sq, sp, from_q, from_p, piece, floor * (sp + sq), budget, spent);
        } else if (q <= 0 && left.kind == HeadKind::torispherical) {
            // The knuckle is an arc of a circle: z = k sin φ beyond the
            // tangent line, the radius (R − k) + k cos φ, smooth in φ.
            double k = left.knuckle, fp = std::asin(std::min(1.0, -p / k)), fq = std::asin(std::min(1.0, -q / k));
            auto g = [&](double u) { return f(-k * std::sin(u)) * k * std::cos(u); };
            sum += across(g, fq, fp, from_q, from_p, piece, floor * (p - q) / (fq - fp), budget, spent);
        } else if (p >= L && right.kind == HeadKind::torispherical) {
            double k = right.knuckle, fp = std::asin(std::min(1.0, (p - L) / k)), fq = std::asin(std::min(1.0, (q - L) / k));
            auto g = [&](double u) { return f(L + k * std::sin(u)) * k * std::cos(u); };
            sum += across(g, fp, fq, from_p, from_q, piece, floor * (q - p) / (fq - fp), budget, spent);
        } else {
            sum += across(f, p, q, from_p, from_q, piece, floor, budget, spent);
        }
    }
    return spent ? NAN : sum;   // never a value the integration could not vouch for
}

// The stick goes straight down through the opening on top of the shell
// at x = X, y = R: along the points x = u0 cos θ + w sin θ, y = −u0 sin θ
// + w cos θ of height w, u0 = X cos θ − R sin θ, to where it leaves the
// tank, the lowest point of the tank on that line.
void derive_tilt(Tank &t)
{
    double th = std::atan(t.lie.tilt);
    t.sin_t = std::sin(th);
    t.cos_t = std::cos(th);
    double R = t.radius, L = t.shell, X = t.lie.dip_at;
    double u0 = X * t.cos_t - R * t.sin_t;
    auto x_at = [&](double w) { return u0 * t.cos_t + w * t.sin_t; };
    auto y_at = [&](double w) { return -u0 * t.sin_t + w * t.cos_t; };
    t.top = X * t.sin_t + R * t.cos_t;
    double bottom = (u0 * t.sin_t - R) / t.cos_t;   // where it meets y = −R
    double xb = x_at(bottom);
    t.blocked = false;
    t.foot = bottom;
    if (xb >= 0 && xb <= L) {
        t.depth = t.top - t.foot;
        return;
    }
    // Beyond a tangent line: the foot is on that head, where the line
    // leaves it, between the tangent line's crossing (inside) and the
    // height where it would meet y = −R (outside).
    bool at_left = xb < 0;
    const Head &h = t.ends[at_left ? 0 : 1];
    double hi = ((at_left ? 0 : L) - u0 * t.cos_t) / t.sin_t, lo = bottom;
    auto inside = [&](double w) {
        double x = x_at(w);
        double z = at_left ? -x : x - L;
        return std::fabs(y_at(w)) < head_radius(h, z);
    };
    for (int i = 0; i < 200; ++i) {
        double mid = 0.5 * (lo + hi);
        if (mid <= lo || mid >= hi)
            break;
        (inside(mid) ? hi : lo) = mid;
    }
    t.foot = hi;
    // A flat head, or a head's upper half, is no bottom to stand on.
    t.blocked = h.kind == HeadKind::flat || y_at(t.foot) > 0;
    t.depth = t.top - t.foot;
}

#include "heads.h"

#include "exact.h"
#include "shapes.h"

#include <algorithm>
#include <cmath>

// The heads use the full-precision π: they are not the dialogue's shapes,
// whose stored constants are part of their printed results.
namespace {

const HeadForm flat_form = {"flat", "", "no head: a flat plate", HeadKind::flat, 0, 0};

} // namespace

const HeadForm head_forms[head_form_count] = {
    flat_form,
    {"hemispherical", "", "half a sphere, of depth D/2", HeadKind::hemispherical, 0, 0},
    {"ellipsoidal", "[:DEPTH]", "half an ellipsoid of revolution; depth D/4 (the 2:1 head) unless given",
     HeadKind::ellipsoidal, 0, 0},
    {"spherical", ":DEPTH", "a spherical cap meeting the shell at an angle, 0 < DEPTH <= D/2",
     HeadKind::spherical, 0, 0},
    {"conical", ":DEPTH", "a cone whose apex lies DEPTH beyond the shell; conical:ANGLEdeg, whose side makes ANGLE (0 to 90 degrees) with the plane of the tangent line: depth R tan ANGLE",
     HeadKind::conical, 0, 0},
    {"torispherical", ":F,K", "a crown of radius F x D on a knuckle of radius K x D; 0.5 <= F <= 1000, 0 < K <= 0.5, K < F",
     HeadKind::torispherical, 0, 0},
    {"asme-fd", "", "ASME flanged and dished: torispherical 1, 0.06", HeadKind::torispherical, 1, 0.06},
    {"80-10", "", "torispherical 0.8, 0.1", HeadKind::torispherical, 0.8, 0.1},
    {"80-6", "", "torispherical 0.8, 0.06", HeadKind::torispherical, 0.8, 0.06},
    {"klopper", "", "DIN 28011 (Kloepper): torispherical 1, 0.1", HeadKind::torispherical, 1, 0.1},
    {"korbbogen", "", "DIN 28013 (Korbbogen): torispherical 0.8, 0.154", HeadKind::torispherical, 0.8, 0.154},
};

Head flat_head()
{
    Head h{};
    h.kind = HeadKind::flat;
    h.name = flat_form.name;
    return h;
}

namespace {

// The torispherical head's radii and depth. Its depth is written so that
// nothing cancels when the crown is much larger than the shell.
void torispherical(Head &h, double R)
{
    double D = 2 * R;
    double Rc = h.f * D, rk = h.k * D, c0 = R - rk;
    double across = std::sqrt((Rc - rk) * (Rc - rk) - c0 * c0);
    h.sphere = Rc;
    h.knuckle = rk;
    h.depth = (2 * Rc * rk - rk * rk + c0 * c0) / (Rc + across);
    h.junction = c0 * Rc / (Rc - rk);
    h.rise = (Rc - h.depth) * rk / (Rc - rk);
}

} // namespace

void head_setup(Head &h, double R)
{
    h.radius = R;
    switch (h.kind) {
    case HeadKind::flat:
        h.depth = 0;
        break;
    case HeadKind::hemispherical:
        h.depth = R;
        break;
    case HeadKind::spherical:
        h.sphere = (R * R + h.depth * h.depth) / (2 * h.depth);
        break;
    case HeadKind::torispherical:
        torispherical(h, R);
        break;
    default:
        break;
    }
    h.volume = head_standing(h, h.depth);
}

std::string head_of(const std::string &text, double diameter, Head &h)
{
    std::string t = lowered(text);
    size_t colon = t.find(':');
    std::string name = t.substr(0, colon);
    const HeadForm *form = nullptr;
    for (const HeadForm &f : head_forms)
        if (name == f.name)
            form = &f;
    if (!form) {
        std::string known;
        for (const HeadForm &f : head_forms)
            known += (known.empty() ? "" : ", ") + std::string(f.name);
        return "unknown head (" + known + ")";
    }
    bool takes = form->args[0] != '\0';
    bool optional = form->args[0] == '[';
    if (colon != std::string::npos && !takes)
        return "this head takes no numbers";
    if (colon == std::string::npos && takes && !optional)
        return form->kind == HeadKind::torispherical ? "give F,K after a colon" : "give its depth after a colon";
    h = flat_head();
    h.kind = form->kind;
    h.name = form->name;
    h.f = form->f;
    h.k = form->k;
    double R = diameter * 0.5;
    std::string args = colon == std::string::npos ? "" : t.substr(colon + 1);
    if (form->kind == HeadKind::torispherical && takes) {
        size_t comma = args.find(',');
        if (comma == std::string::npos)
            return "give F,K after a colon";
        if (std::string why = read_plain(args.substr(0, comma), h.f); !why.empty())
            return "F: " + why;
        if (std::string why = read_plain(args.substr(comma + 1), h.k); !why.empty())
            return "K: " + why;
    } else if (form->kind == HeadKind::conical && args.size() > 3 && args.compare(args.size() - 3, 3, "deg") == 0) {
        if (std::string why = read_plain(args.substr(0, args.size() - 3), h.angle); !why.empty())
            return "its angle: " + why;
        if (!(h.angle > 0 && h.angle < 90))
            return "its angle must lie between 0 and 90 degrees, both excluded, not " + shown(args);
        h.depth = R * std::tan(h.angle * (full_pi / 180));
    } else if (form->kind != HeadKind::torispherical) {
        h.depth = form->kind == HeadKind::ellipsoidal ? diameter * 0.25 : 0;
        if (colon != std::string::npos)
            if (std::string why = read_plain(args, h.depth); !why.empty())
                return "its depth: " + why;
    }
    if (h.kind == HeadKind::torispherical) {
        if (!(h.k > 0))
            return "the knuckle radius K must be greater than 0";
        if (!(h.k < h.f))
            return "the knuckle radius K must be smaller than the crown radius F";
        if (!(h.k <= knuckle_max))
            return "a knuckle radius K above " + shortest(knuckle_max) + " does not meet the shell";
        if (!(h.f >= crown_min && h.f <= crown_max))
            return "the crown radius F " + between(crown_min, crown_max);
    } else if (h.kind != HeadKind::flat && h.kind != HeadKind::hemispherical) {
        if (!(h.depth >= dim_min && h.depth <= dim_max) && colon == std::string::npos)
            return "its default depth, D/4 = " + shortest(h.depth) + ", " + between(dim_min, dim_max) +
                   ": give its depth after a colon";
        if (!(h.depth >= dim_min && h.depth <= dim_max))
            return "its depth " + between(dim_min, dim_max);
        if (h.kind == HeadKind::spherical && !(h.depth <= R))
            return "a spherical cap is no deeper than half the diameter";
    }
    head_setup(h, R);
    return "";
}

std::string head_text(const Head &h)
{
    std::string name = h.name;
    switch (h.kind) {
    case HeadKind::flat:
    case HeadKind::hemispherical:
        return name;
    case HeadKind::ellipsoidal:
        return h.depth == h.radius * 0.5 ? name : name + ":" + shortest(h.depth);
    case HeadKind::spherical:
        return name + ":" + shortest(h.depth);
    case HeadKind::conical:
        return name + ":" + (h.angle > 0 ? shortest(h.angle) + "deg" : shortest(h.depth));
    case HeadKind::torispherical:
        break;
    }
    return name != "torispherical" ? name : name + ":" + shortest(h.f) + "," + shortest(h.k);
}

// ---- A standing tank's bottom head, in closed form ----------------------
//
// The volume of a solid of revolution up to z above its lowest point, π
// times the integral of the squared radius: for the half ellipsoid of
// depth a, π R² z² (3a − z) / (3a²); for a cap of a sphere of radius r,
// π z² (3r − z) / 3; for the cone, π R² z³ / (3a²). The torispherical head
// is a crown (a cap of radius Rc) above a knuckle (a torus of tube radius
// rk about a circle of radius R − rk), whose squared radius at u below the
// tangent line is ((R − rk) + sqrt(rk² − u²))², integrated in closed form
// by G below. (Standard solids, as in D. Jones, "Calculating Tank Volume".)

namespace {

// π times the integral of ((R − rk) + sqrt(rk² − u²))² from 0 to u.
double knuckle_integral(const Head &h, double u)
{
    double rk = h.knuckle, c0 = h.radius - rk;
    double s = std::sqrt(std::max(0.0, (rk - u) * (rk + u)));
    double q = std::min(1.0, u / rk);
    return full_pi * ((c0 * c0 + rk * rk) * u - u * u * u / 3 + c0 * (u * s + rk * rk * std::asin(q)));
}

} // namespace

double head_standing(const Head &h, double z)
{
    double a = h.depth, R = h.radius;
    z = std::min(std::max(z, 0.0), a);
    switch (h.kind) {
    case HeadKind::flat:
        return 0;
    case HeadKind::hemispherical:
    case HeadKind::ellipsoidal:
        return full_pi * R * R * z * z * (3 * a - z) / (3 * a * a);
    case HeadKind::spherical:
        return full_pi * z * z * (3 * h.sphere - z) / 3;
    case HeadKind::conical:
        return full_pi * R * R * z * z * z / (3 * a * a);
    case HeadKind::torispherical:
        break;
    }
    double crown = a - h.rise;   // the crown's height above the lowest point
    double Rc = h.sphere;
    if (z <= crown)
        return full_pi * z * z * (3 * Rc - z) / 3;
    return full_pi * crown * crown * (3 * Rc - crown) / 3 + knuckle_integral(h, h.rise) - knuckle_integral(h, a - z);
}

double head_radius(const Head &h, double z)
{
    double R = h.radius, a = h.depth;
    if (!(z < a))
        return 0;
    if (!(z > 0))
        return R;
    double u;
    switch (h.kind) {
    case HeadKind::flat:
        return 0;
    case HeadKind::hemispherical:
    case HeadKind::ellipsoidal:
        return R * std::sqrt((1 - z / a) * (1 + z / a));
    case HeadKind::conical:
        return R * (1 - z / a);
    case HeadKind::spherical:
        u = z - (a - h.sphere);
        return std::sqrt(std::max(0.0, (h.sphere - u) * (h.sphere + u)));
    case HeadKind::torispherical:
        break;
    }
    if (z <= h.rise)
        return (R - h.knuckle) + std::sqrt(std::max(0.0, (h.knuckle - z) * (h.knuckle + z)));
    u = z - (a - h.sphere);
    return std::sqrt(std::max(0.0, (h.sphere - u) * (h.sphere + u)));
}

namespace {

// The real roots of A z² + B z + C = 0 for A > 0, each from the form that
// does not cancel.
int quadratic(double A, double B, double C, double r[2])
{
    double disc = B * B - 4 * A * C;
    if (disc < 0)
        return 0;
    double q = -0.5 * (B + std::copysign(std::sqrt(disc), B));
    if (q == 0) {
        r[0] = 0;
        return 1;
    }
    r[0] = q / A;
    r[1] = C / q;
    return 2;
}

// Where the line y = α + β z meets the circle of radius S about z = a − S
// on the axis, between lo and hi: (α + β z)² + (z − a + S)² = S², whose
// constant term (a − S)² − S² is a (a − 2S) without the cancellation.
void on_sphere(double S, double a, double alpha, double beta, double lo, double hi, double z[], int &n)
{
    double r[2];
    int m = quadratic(beta * beta + 1, 2 * (alpha * beta - (a - S)), alpha * alpha + a * (a - 2 * S), r);
    for (int i = 0; i < m; ++i)
        if (r[i] > lo && r[i] < hi)
            z[n++] = r[i];
}

} // namespace

int head_crossings(const Head &h, double alpha, double beta, double z[4])
{
    double R = h.radius, a = h.depth, r[2];
    int n = 0;
    switch (h.kind) {
    case HeadKind::flat:
        return 0;
    case HeadKind::hemispherical:
    case HeadKind::ellipsoidal: {
        // (α + β z)² = R² (1 − z²/a²)
        double e = R / a;
        int m = quadratic(beta * beta + e * e, 2 * alpha * beta, (alpha - R) * (alpha + R), r);
        for (int i = 0; i < m; ++i)
            if (r[i] > 0 && r[i] < a)
                z[n++] = r[i];
        return n;
    }
    case HeadKind::conical:
        // α + β z = ±R (1 − z/a), a straight line each way
        for (double side : {-1.0, 1.0}) {
            double slope = beta + side * R / a;
            if (slope != 0) {
                double x = (side * R - alpha) / slope;
                if (x > 0 && x < a)
                    z[n++] = x;
            }
        }
        return n;
    case HeadKind::spherical:
        on_sphere(h.sphere, a, alpha, beta, 0, a, z, n);
        return n;
    case HeadKind::torispherical:
        break;
    }
    // The knuckle, up to its rise: ±(α + β z) = (R − k) + sqrt(k² − z²), a
    // circle in the plane through the axis, so (±(α + β z) − (R − k))² + z²
    // = k² on the side where ±(α + β z) ≥ R − k.
    double k = h.knuckle, m0 = R - k;
    for (double side : {-1.0, 1.0}) {
        double e = side * alpha - m0;
        int m = quadratic(beta * beta + 1, 2 * side * beta * e, (e - k) * (e + k), r);
        for (int i = 0; i < m; ++i)
            if (r[i] > 0 && r[i] < h.rise && side * (alpha + beta * r[i]) >= m0)
                z[n++] = r[i];
    }
    on_sphere(h.sphere, a, alpha, beta, h.rise, a, z, n);
    return n;
}

// ---- A lying tank's head -------------------------------------------------
//
// The head is a stack of thin rings about the axis: the ring of radius ρ
// reaches ℓ(ρ) beyond the tangent line, and the surface, e below the axis,
// wets the arc 2ρ·acos(e / ρ) of it. So the liquid in the head is the
// integral over ρ of ℓ(ρ) · 2ρ · acos(e / ρ): in closed form for the
// ellipsoidal (and hemispherical) head, π a h² (3R − h) / (6R), and for the
// conical one, a R² K / 3 with K = acos M + M³ acosh(1/M) − 2M sqrt(1 − M²),
// M = (R − h) / R (D. Jones, "Calculating Tank Volume"; Jones's examples are
// the tests' references). The spherical cap has Jones's closed form too,
// but it cancels badly: to 1e-9 of the head for a cap R/100 deep, and by
// 1e-14 of it near the bottom even for deep caps, enough to make the fill
// fall over steps of 1e-12 of the depth. So the cap, like the
// torispherical head, which has no closed form, is integrated: by 24-point
// Gauss-Legendre over the rings, split where the integrand is not smooth
// (where the surface starts to wet the rings, and where crown and knuckle
// meet), the square root of the wetted angle taken out by a substitution
// where the surface starts, and the rings just beyond the surface in
// pieces growing fourfold. Against an adaptive
// reference in long double its error stays below 1e-13 of the head's
// volume at every level (the tests); a full head is its closed volume.

namespace {

// Gauss-Legendre, 24 points on [−1, 1]: the positive nodes and weights.
const double gl[12][2] = {
    {0.064056892862605626085, 0.127938195346752156974}, {0.191118867473616309159, 0.125837456346828296121},
    {0.315042679696163374387, 0.121670472927803391204}, {0.433793507626045138487, 0.115505668053725601353},
    {0.545421471388839535658, 0.107444270115965634783}, {0.648093651936975569252, 0.0976186521041138882699},
    {0.740124191578554364244, 0.0861901615319532759172}, {0.820001985973902921954, 0.073346481411080305734},
    {0.886415527004401034213, 0.0592985849154367807464}, {0.938274552002732758524, 0.0442774388174198061686},
    {0.974728555971309498198, 0.0285313886289336631813}, {0.99518721999702136018, 0.0123412297999871995468},
};

template <class F> double gauss(F f, double p, double q)
{
    double mid = 0.5 * (p + q), half = 0.5 * (q - p), sum = 0;
    for (const auto &n : gl)
        sum += n[1] * (f(mid - half * n[0]) + f(mid + half * n[0]));
    return sum * half;
}

// The rings are taken by their depth s = R − ρ below the rim, and the
// wetted angle acos(e / ρ) from the level h = R − e itself: ρ − e is
// h − s, ρ + e is 2R − h − s, so nothing cancels near the bottom and a
// shallow level's liquid is found to a few units in its own last place.
double wet_angle(double level, double R, double s)
{
    double near = level - s, far = 2 * R - level - s;
    if (!(near > 0))
        return 0;
    return std::atan2(std::sqrt(near * far), R - level);
}

// A stretch of the head's wall by a parameter t that grows with s: where
// the ring at t lies (s), its radius, how far it reaches beyond the tangent
// line, and |dρ/dt|; and t at a given s. On the torispherical knuckle t is
// the angle ψ on the knuckle's circle from the rim, s = 2 rk sin²(ψ/2); on
// a crown (the torispherical head's, or a spherical cap, whose crown
// reaches the rim) the angle χ on the sphere from where the crown begins,
// at radius J and depth sJ; on the cone, s itself. None has a difference
// of nearly equal terms left near its start.
struct Ring {
    double s, rho, reach, jac;
};

struct Wall {
    HeadKind kind;
    double R, a;
    double rk, c0;              // knuckle
    double J, sJ, Cj, rise, Rc; // crown: where it begins, and sqrt(Rc² − J²)
};

Ring knuckle_ring(const Wall &w, double psi)
{
    double half = std::sin(psi * 0.5), sin = std::sin(psi);
    return {2 * w.rk * half * half, w.c0 + w.rk * std::cos(psi), w.rk * sin, w.rk * sin};
}

double knuckle_at(const Wall &w, double s)
{
    return 2 * std::asin(std::sqrt(std::min(1.0, std::max(0.0, s / (2 * w.rk)))));
}

Ring crown_ring(const Wall &w, double chi)
{
    double half = std::sin(chi * 0.5), sin = std::sin(chi);
    double in = 2 * w.J * half * half + w.Cj * sin;   // J − ρ
    return {w.sJ + in, w.J - in, w.rise + w.J * sin - 2 * w.Cj * half * half, w.J * sin + w.Cj * std::cos(chi)};
}

double crown_at(const Wall &w, double s)
{
    double in = s - w.sJ, rho = w.J - in;
    if (!(in > 0))
        return 0;
    double across = std::sqrt(std::max(0.0, (w.Rc - rho) * (w.Rc + rho)));
    double q = in * (w.J + rho) / (w.J * across + w.Cj * rho);
    return std::asin(std::min(1.0, q));
}

Ring cone_ring(const Wall &w, double s) { return {s, w.R - s, w.a * s / w.R, 1}; }

// The liquid in the head by its rings, the level at most R above the
// shell's lowest line: the rings from the rim (s = 0) to where the
// surface meets them (s = level), each wetted over 2ρ·acos(e/ρ).
double by_rings(const Head &h, double level)
{
    double R = h.radius, a = h.depth;
    if (!(level > 0))
        return 0;
    Wall w{h.kind, R, a, 0, R, R, 0, 0, 0, h.sphere};
    if (h.kind == HeadKind::torispherical) {
        w.rk = h.knuckle;
        w.c0 = R - w.rk;
        w.J = h.junction;
        w.sJ = R - w.J;
        w.rise = h.rise;
    }
    if (h.kind != HeadKind::conical)
        w.Cj = std::sqrt(std::max(0.0, (w.Rc - w.J) * (w.Rc + w.J)));
    double e = R - level;
    // Below 1e-14 R the rings the surface misses hold nothing that shows.
    // Toward where the surface starts to wet the rings the pieces shrink
    // fourfold in their distance from it, so that none lies nearer to it
    // than its own width: the nearest as wide as the gap to the junction
    // where that is nearer than 3e (a wider one would hold the junction's
    // kink, or begin just past it, close to the wet start). Under 1e-15 R
    // the gap is below what the levels resolve; at most 28 pieces.
    bool wet_start = e >= R * 1e-14;
    double end = wet_start ? level : R;
    double at[40] = {0, end};
    size_t n = 2;
    bool joint = w.sJ > 0 && w.sJ < end;
    if (joint)
        at[n++] = w.sJ;
    if (wet_start) {
        double gap = 3 * e;
        if (joint && end - w.sJ < gap)
            gap = end - w.sJ;
        gap = std::max(gap, R * 1e-15);
        for (double x = end - gap; x > 0 && n < 40; gap *= 4, x = end - gap)
            if (x != w.sJ)
                at[n++] = x;
    }
    std::sort(at, at + n);
    auto piece = [&](auto ring, double tp, double tq, bool start) {
        auto f = [&](double t) {
            Ring r = ring(t);
            return r.reach * 2 * r.rho * wet_angle(level, R, r.s) * r.jac;
        };
        if (!start)
            return gauss(f, tp, tq);
        // The wetted angle grows as the square root of the distance from
        // where the surface starts: t = tq − u² takes it out.
        return gauss([&](double u) { return f(tq - u * u) * 2 * u; }, 0, std::sqrt(std::max(0.0, tq - tp)));
    };
    double sum = 0;
    for (size_t i = 0; i + 1 < n; ++i) {
        double p = at[i], q = at[i + 1];
        bool start = wet_start && q == end;
        if (h.kind == HeadKind::conical)
            sum += piece([&](double t) { return cone_ring(w, t); }, p, q, start);
        else if (h.kind == HeadKind::torispherical && q <= w.sJ)
            sum += piece([&](double t) { return knuckle_ring(w, t); }, knuckle_at(w, p), knuckle_at(w, q), start);
        else
            sum += piece([&](double t) { return crown_ring(w, t); }, crown_at(w, p), crown_at(w, q), start);
    }
    return sum;
}

} // namespace

double head_lying(const Head &h, double level)
{
    double R = h.radius, a = h.depth;
    level = std::min(std::max(level, 0.0), 2 * R);
    if (level > R)   // the empty part above is the mirror of a lower surface
        return h.volume - head_lying(h, 2 * R - level);
    switch (h.kind) {
    case HeadKind::flat:
        return 0;
    case HeadKind::hemispherical:
    case HeadKind::ellipsoidal:
        return full_pi * a * level * level * (3 * R - level) / (6 * R);
    case HeadKind::conical:
    case HeadKind::spherical:
    case HeadKind::torispherical:
        break;
    }
    return by_rings(h, level);
}

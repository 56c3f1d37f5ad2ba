// Tanks of a shell and two standard heads: published worked examples,
// references computed here independently, limits, and the properties the
// tables rely on.
#include "heads.h"
#include "shapes.h"
#include "stick.h"
#include "tank.h"
#include "tanks.h"
#include "typed.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

const double gallon = 231;   // cubic inches

double liquid(const Tank &tank, double h) { return fill_fraction(tank, h) * tank.capacity; }

// D. Jones, "Calculating Tank Volume": worked examples, to their digits.
TEST(Heads, PublishedExamples)
{
    Tank tank{};
    struct {
        double D, L;
        const char *head;
        double level, want, digits;
    } cases[] = {
        {108, 156, "ellipsoidal:42", 36, 2380.9565 * gallon, 0.00005 * gallon},
        {108, 156, "conical:42", 36, 2041.1924 * gallon, 0.00005 * gallon},
        {108, 156, "spherical:42", 36, 2303.9615 * gallon, 0.00005 * gallon},
        {108, 156, "torispherical:1,0.06", 36, 2028.6267 * gallon, 0.00005 * gallon},
        {108, 156, "asme-fd", 108, 7069.9947 * gallon, 0.00005 * gallon},
        {10, 25, "ellipsoidal:2", 1, 108.05250, 0.000005},
        {10, 25, "ellipsoidal:2", 2.5, 416.59045, 0.000005},
        {10, 25, "ellipsoidal:2", 10, 2172.93492, 0.000005},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(std::string(c.head) + " at " + std::to_string(c.level));
        tank = vessel("horizontal", c.D, c.L, c.head);
        EXPECT_NEAR(liquid(tank, c.level), c.want, c.digits);
    }
}

// Whole heads against the textbook volumes: a half ellipsoid 2/3 π R² a,
// a cone π R² a / 3, a spherical cap π a (3R² + a²) / 6.
TEST(Heads, WholeHeads)
{
    const double R = 1.5, p = M_PI;
    struct {
        const char *head;
        double volume;
    } cases[] = {
        {"hemispherical", 2.0 / 3 * p * R * R * R}, {"ellipsoidal", 2.0 / 3 * p * R * R * 0.75},
        {"ellipsoidal:2.2", 2.0 / 3 * p * R * R * 2.2}, {"conical:0.9", p * R * R * 0.9 / 3},
        {"spherical:0.4", p * 0.4 * (3 * R * R + 0.16) / 6}, {"spherical:1.5", 2.0 / 3 * p * R * R * R},
        {"flat", 0},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.head);
        Head h;
        ASSERT_EQ(head_of(c.head, 2 * R, h), "");
        EXPECT_NEAR(h.volume, c.volume, c.volume * 1e-15);
        EXPECT_NEAR(head_lying(h, 2 * R), c.volume, c.volume * 1e-15);
    }
}

// The torispherical head's depth from its radii: the crown sphere touches
// the knuckle torus, (R − rk)² + (Rc − a)² = (Rc − rk)².
TEST(Heads, TorisphericalDepth)
{
    for (const char *form : {"asme-fd", "80-10", "80-6", "klopper", "korbbogen", "torispherical:3,0.02"}) {
        SCOPED_TRACE(form);
        Head h;
        ASSERT_EQ(head_of(form, 2, h), "");
        double R = 1, Rc = h.f * 2, rk = h.k * 2;
        EXPECT_NEAR((R - rk) * (R - rk) + (Rc - h.depth) * (Rc - h.depth), (Rc - rk) * (Rc - rk), 1e-14);
    }
    Head h;
    ASSERT_EQ(head_of("asme-fd", 108, h), "");
    EXPECT_NEAR(h.depth, 18.2884622804848, 1e-12);   // Jones's example head
}

// ---- An independent reference for the lying heads ----------------------
//
// The liquid in a head as slices across the axis: the slice at z beyond
// the tangent line is a disc of radius ρ(z) (the head's own profile), of
// which the part below the surface is wet; integrated over z by adaptive
// Simpson in long double (each piece within 1e-17 of the head's volume),
// split where the profile changes and where the slices stop reaching the
// surface.

using real = long double;

real seg(real r, real t)   // a disc of radius r below a chord t below its centre
{
    if (t >= r)
        return 0;
    if (t <= -r)
        return 3.14159265358979323846264338327950288L * r * r;
    return r * r * std::acos(t / r) - t * std::sqrt(r * r - t * t);
}

real simpson(const std::function<real(real)> &f, real a, real b, real fa, real fm, real fb, real whole, real eps,
             int depth)
{
    real m = (a + b) / 2, lm = (a + m) / 2, rm = (m + b) / 2;
    real flm = f(lm), frm = f(rm);
    real left = (m - a) / 6 * (fa + 4 * flm + fm), right = (b - m) / 6 * (fm + 4 * frm + fb);
    if (depth <= 0 || std::fabs(left + right - whole) <= 15 * eps)
        return left + right + (left + right - whole) / 15;
    return simpson(f, a, m, fa, flm, fm, left, eps, depth - 1) + simpson(f, m, b, fm, frm, fb, right, eps, depth - 1);
}

real adaptive(const std::function<real(real)> &f, real a, real b, real eps)
{
    if (!(b > a))
        return 0;
    real fa = f(a), fb = f(b), fm = f((a + b) / 2);
    return simpson(f, a, b, fa, fm, fb, (b - a) / 6 * (fa + 4 * fm + fb), eps, 50);
}

// The head's radius at z beyond the tangent line, for torispherical
// heads (F, K of the diameter D) and spherical caps (K = 0, cap depth a).
struct Profile {
    real R, Rc, rk, a, rise;
    real rho(real z) const
    {
        if (z <= rise)   // the knuckle
            return (R - rk) + std::sqrt(std::max<real>(0, rk * rk - z * z));
        real u = z - (a - Rc);
        return std::sqrt(std::max<real>(0, Rc * Rc - u * u));
    }
};

Profile torispherical(real D, real F, real K)
{
    real R = D / 2, Rc = F * D, rk = K * D;
    real a = Rc - std::sqrt((Rc - rk) * (Rc - rk) - (R - rk) * (R - rk));
    return {R, Rc, rk, a, (Rc - a) * rk / (Rc - rk)};
}

Profile cap(real D, real a)
{
    real R = D / 2;
    return {R, (R * R + a * a) / (2 * a), 0, a, 0};
}

real reference(const Profile &p, real level, real volume)
{
    real e = p.R - level;
    auto f = [&](real z) { return seg(p.rho(z), e); };
    // Where the slices stop reaching the surface: ρ(z) = |e|, by bisection.
    std::vector<real> at = {0, p.rise, p.a};
    if (std::fabs(e) < p.R) {
        real lo = 0, hi = p.a;
        for (int k = 0; k < 200; ++k) {
            real mid = (lo + hi) / 2;
            (p.rho(mid) > std::fabs(e) ? lo : hi) = mid;
        }
        at.push_back(lo);
    }
    std::sort(at.begin(), at.end());
    real sum = 0;
    for (size_t k = 0; k + 1 < at.size(); ++k)
        sum += adaptive(f, at[k], at[k + 1], volume * 1e-17L);
    return sum;
}

// The heads integrated by their rings, with their profiles for the slice
// reference: the named ones, crowns large and small, caps deep and
// shallow, and heads drawn at random: F from 0.5 to 1000 (spread by its
// logarithm), K up to 0.5 and below F.
std::vector<std::pair<std::string, Profile>> ring_heads()
{
    std::vector<std::pair<std::string, Profile>> heads = {
        {"asme-fd", torispherical(2, 1, 0.06)},
        {"80-10", torispherical(2, 0.8, 0.1)},
        {"80-6", torispherical(2, 0.8, 0.06)},
        {"klopper", torispherical(2, 1, 0.1)},
        {"korbbogen", torispherical(2, 0.8, 0.154)},
        {"torispherical:3,0.02", torispherical(2, 3, 0.02)},
        {"torispherical:0.6,0.45", torispherical(2, 0.6, 0.45)},
        {"torispherical:1000,0.3", torispherical(2, 1000, 0.3)},
        {"torispherical:50,0.01", torispherical(2, 50, 0.01)},
        {"spherical:0.19", cap(2, 0.19)},
        {"spherical:0.05", cap(2, 0.05)},
        {"spherical:0.001", cap(2, 0.001)},
    };
    unsigned long long seed = 12345;
    auto uniform = [&seed] {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(seed >> 11) / 9007199254740992.0;
    };
    for (int k = 0; k < 8; ++k) {
        double F = 0.5 * std::pow(2000.0, uniform()), K = std::min(0.5, F) * (0.02 + 0.97 * uniform());
        char text[80];
        snprintf(text, sizeof text, "torispherical:%.17g,%.17g", F, K);
        heads.push_back({text, torispherical(2, F, K)});
    }
    return heads;
}

// The ring quadrature stays within 1e-13 of the head's volume of the
// slice reference, at every level, near the bottom, the axis and the top
// included.
TEST(Heads, QuadratureError)
{
    for (auto &c : ring_heads()) {
        Head h;
        ASSERT_EQ(head_of(c.first, 2, h), "");
        for (double level : {0.0, 1e-9, 1e-4, 0.01, 0.1, 0.3, 0.6, 0.9, 0.99, 0.999999, 1.0, 1.000001, 1.2, 1.7,
                             1.99, 1.9999, 2.0}) {
            SCOPED_TRACE(c.first + " at " + std::to_string(level));
            real ref = reference(c.second, level, h.volume);
            EXPECT_NEAR(head_lying(h, level), static_cast<double>(ref), h.volume * 1e-13);
        }
    }
}

// Where the ring integrand is not smooth: where the surface's distance
// from the axis meets the radius at which crown and knuckle meet, from
// either side and ever closer, below and above the axis; and the rim,
// nearly empty and nearly full. Each against the slice reference, to
// 1e-13 of the head.
TEST(Heads, QuadratureErrorWherePointsMeet)
{
    double worst = 0;
    for (auto &c : ring_heads()) {
        Head h;
        ASSERT_EQ(head_of(c.first, 2, h), "") << c.first;
        double J = h.kind == HeadKind::torispherical ? h.junction : 0.5;
        std::vector<double> levels;
        for (double d = 1e-2; d >= 1e-12; d /= 10)
            for (double side : {-1.0, 1.0}) {
                double e = J * (1 + side * d);
                levels.insert(levels.end(), {1 - e, 1 + e});
                levels.insert(levels.end(), {d, 2 - d});
            }
        for (double level : levels) {
            SCOPED_TRACE(c.first + " at " + std::to_string(level));
            real ref = reference(c.second, level, h.volume);
            double err = std::fabs(head_lying(h, level) - static_cast<double>(ref)) / h.volume;
            worst = std::max(worst, err);
            EXPECT_LT(err, 1e-13) << level;
        }
    }
    printf("# worst: %.3g of the head's volume\n", worst);
}

// Limits that meet other heads: a torispherical head whose crown is the
// shell's radius is a hemisphere; a spherical or ellipsoidal head of depth
// D/2 is one too; a cone or cap of a millionth's depth is all but flat;
// caps just either side of R/5 (closed form, quadrature) agree.
TEST(Heads, Limits)
{
    const double D = 2;
    auto same = [&](const char *a, const char *b, double tol) {
        Head x, y;
        ASSERT_EQ(head_of(a, D, x), "");
        ASSERT_EQ(head_of(b, D, y), "");
        for (double level = 0; level <= D; level += D / 64) {
            EXPECT_NEAR(head_lying(x, level), head_lying(y, level), tol) << a << " / " << b << " at " << level;
            EXPECT_NEAR(head_standing(x, level * x.depth / D), head_standing(y, level * y.depth / D), tol)
                << a << " / " << b << " standing at " << level;
        }
    };
    same("torispherical:0.5,0.1", "hemispherical", 1e-14);
    same("spherical:1", "hemispherical", 1e-14);
    same("ellipsoidal:1", "hemispherical", 0);
    same("conical:0.000001", "flat", 2e-6);
    same("spherical:0.000001", "flat", 2e-6);
    same("spherical:0.19999999999999998", "spherical:0.2", 1e-14);
}

// How often the fill falls between the neighbouring points of a grid of
// n steps over the stick.
int falls(const Tank &tank, int n)
{
    double last = fill_fraction(tank, 0);
    int count = 0;
    for (int k = 1; k <= n; ++k) {
        double f = fill_fraction(tank, tank.depth * k / n);
        count += f < last;
        last = f;
    }
    return count;
}

// Tanks of every head, lying and standing.
std::vector<std::string> every_head()
{
    return {"flat",          "hemispherical",  "ellipsoidal", "ellipsoidal:3", "spherical:0.3", "spherical:0.1",
            "conical:0.8",   "conical:4",      "asme-fd",     "80-10",         "80-6",          "klopper",
            "korbbogen",     "torispherical:3,0.02"};
}

// The inverse relies on it: the fill never falls as the stick rises, on a
// fine grid and over steps of 1e-12 of the depth, the inverse's precision
// (between neighbouring doubles rounding alone can make it fall); it is 0
// empty and 1 full.
TEST(Heads, FillIsMonotoneFromEmptyToFull)
{
    Tank tank{};
    for (const char *shape : {"horizontal", "vertical"})
        for (const std::string &head : every_head()) {
            SCOPED_TRACE(std::string(shape) + " " + head);
            tank = vessel(shape, 2, 3, head, head == "flat" ? "conical:0.8" : "flat");
            EXPECT_EQ(fill_fraction(tank, 0), 0);
            EXPECT_NEAR(fill_fraction(tank, tank.depth), 1, 1e-15);
            EXPECT_EQ(falls(tank, 20000), 0);
            double step = tank.depth * 1e-12;
            for (double q : {1e-6, 0.1, 0.25, 0.5, 0.75, 0.9}) {
                double h = tank.depth * q;
                EXPECT_LE(fill_fraction(tank, h - step), fill_fraction(tank, h)) << q;
                EXPECT_LE(fill_fraction(tank, h), fill_fraction(tank, h + step)) << q;
            }
        }
}

// A tilted tank too: its fill never falls as the stick rises, on a fine
// grid, from what the lower end holds at 0 to what the higher end leaves
// at the full depth; its depth at the middle is D / cos θ.
TEST(Heads, TiltedFillIsMonotone)
{
    const Shape &lying = *shape_named("horizontal");
    for (const char *head : {"asme-fd", "ellipsoidal", "conical:0.8", "flat", "spherical:0.3"})
        for (double tilt : {0.1, -0.03, 1e-7}) {
            SCOPED_TRACE(std::string(head) + " tilted " + std::to_string(tilt));
            Head h[2];
            ASSERT_EQ(head_of(head, 2, h[0]), "");
            h[1] = h[0];
            double v[2] = {2, 3};
            Lie lie{0, tilt, 1.5};
            Tank tank = tank_of(lying, v, h, &lie);
            EXPECT_NEAR(tank.depth, 2 * std::sqrt(1 + tilt * tilt), 1e-14);
            EXPECT_EQ(falls(tank, 5000), 0);
            EXPECT_GE(fill_fraction(tank, 0), 0);
            EXPECT_LE(fill_fraction(tank, tank.depth), 1);
        }
}

// A lying tank is symmetric about its axis: the fills at h and D − h add
// up to 1; the levels below the axis fill the empty part above.
TEST(Heads, HorizontalSymmetry)
{
    Tank tank{};
    for (const std::string &head : every_head()) {
        SCOPED_TRACE(head);
        tank = vessel("horizontal", 2, 3, head, "korbbogen");
        for (double h : {0.0, 0.01, 0.3, 0.77, 1.0, 1.4})
            EXPECT_NEAR(fill_fraction(tank, h) + fill_fraction(tank, 2 - h), 1, 2e-15) << h;
    }
}

// A standing tank: the bottom head, the shell and the top head, each a
// solid of revolution; against π ρ(z)² summed here over fine slices.
TEST(Heads, VerticalAgainstSlices)
{
    Tank tank{};
    struct {
        const char *bottom, *top;
        std::function<double(double)> rho;   // the bottom head's radius at z above its lowest point
        double a;
    } cases[] = {
        {"ellipsoidal:0.7", "hemispherical", [](double z) { return std::sqrt(1 - (0.7 - z) * (0.7 - z) / 0.49); }, 0.7},
        {"conical:1.3", "flat", [](double z) { return z / 1.3; }, 1.3},
        {"spherical:0.4", "asme-fd", [](double z) { double r = (1 + 0.16) / 0.8; return std::sqrt(r * r - (r - z) * (r - z)); }, 0.4},
        {"klopper", "conical:0.5",
         [](double z) {
             Profile p = torispherical(2, 1, 0.1);
             return static_cast<double>(p.rho(static_cast<real>(p.a - z)));
         },
         static_cast<double>(torispherical(2, 1, 0.1).a)},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.bottom);
        tank = vessel("vertical", 2, 3, c.bottom, c.top);
        EXPECT_NEAR(tank.ends[0].depth, c.a, 1e-14);
        const int n = 200000;
        double sum = 0;
        for (int k = 0; k < n; ++k) {
            double z = (k + 0.5) * c.a / n, r = c.rho(z);
            sum += M_PI * r * r * c.a / n;
            if ((k + 1) % (n / 4) == 0) {
                double top = (k + 1) * c.a / n;
                EXPECT_NEAR(liquid(tank, top), sum, tank.capacity * 1e-9) << top;
            }
        }
        // The shell fills as a cylinder.
        EXPECT_NEAR(liquid(tank, c.a + 1.5), sum + M_PI * 1.5, tank.capacity * 1e-9);
        // The top head: what is missing below the full depth is its empty cap.
        EXPECT_NEAR(tank.capacity - liquid(tank, tank.depth), 0, tank.capacity * 1e-15);
    }
}

// What makes no head is refused, naming why.
TEST(Heads, Refusals)
{
    struct {
        const char *text;
        const char *why;
    } cases[] = {
        {"torispherical:0.1,0.5", "smaller than the crown"}, {"torispherical:1,1", "smaller than the crown"},
        {"torispherical:1,0.6", "does not meet the shell"},  {"torispherical:0.4,0.1", "crown radius F must"},
        {"torispherical:1,0", "greater than 0"},             {"torispherical:1,-0.1", "greater than 0"},
        {"torispherical:1", "F,K"},                          {"torispherical", "F,K"},
        {"conical:-1", "depth must lie"},                    {"conical:0", "depth must lie"},
        {"conical", "depth after a colon"},                  {"spherical:1.5", "no deeper than half"},
        {"ellipsoidal:", "its depth: an empty value"},       {"ellipsoidal:abc", "its depth: 'abc' is not a number"},
        {"ellipsoidal:1e999", "its depth: '1e999' is out of range"}, {"torispherical:1,x", "K: 'x' is not a number"},               {"flat:1", "takes no numbers"},
        {"asme-fd:1", "takes no numbers"},                   {"dome", "unknown head"},
        {"", "unknown head (flat, hemispherical, ellipsoidal, spherical, conical, torispherical, asme-fd,"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.text);
        Head h;
        std::string why = head_of(c.text, 2, h);
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
    }
    Head h;
    // The default depth of a tank too small for it is refused as the
    // default, not as a depth that was typed.
    EXPECT_EQ(head_of("ellipsoidal", 0.000001, h),
              "its default depth, D/4 = 2.5e-7, must lie between 0.000001 and 1000000000: give its depth after a colon");
    EXPECT_EQ(head_of("ellipsoidal:0.000001", 0.000001, h), "");
    EXPECT_EQ(head_of("Ellipsoidal", 2, h), "");   // any case
    EXPECT_EQ(h.depth, 0.5);                            // the 2:1 head
    EXPECT_EQ(head_of("KLOPPER", 2, h), "");
}

// Percentage tables of these tanks invert to full precision: the fill
// passes the target within 1e-13 of the depth of the stick found, for
// rows in order and for one reading at a time alike (and that the same
// however often it is asked). The box's fill is a straight line.
TEST(Heads, FineInverse)
{
    std::vector<Tank> tanks;
    for (const char *shape : {"horizontal", "vertical"})
        for (const char *head : {"asme-fd", "ellipsoidal", "conical:0.8", "flat"})
            tanks.push_back(vessel(shape, 2, 3, head));
    double box[3] = {2, 3, 4};
    tanks.push_back(tank_of(*shape_named("box"), box));
    for (const Tank &tank : tanks) {
        SCOPED_TRACE(std::to_string(tank.shape) + " " + head_text(tank.ends[0]));
        Solver rows = solver_for(tank), alone = solver_for(tank);
        double eps = tank.depth * 1e-13;
        for (double target : {0.0, 1e-9, 0.001, 0.1, 0.37, 0.5, 0.9, 0.999, 1 - 1e-9, 1.0}) {
            double s = stick_fine(rows, 0, tank.depth, target, 0.00001);
            double a = stick_alone(alone, 0, tank.depth, target);
            for (double h : {s, a}) {
                EXPECT_LE(fill_fraction(tank, std::fmax(h - eps, 0.0)), target) << target;
                EXPECT_GE(fill_fraction(tank, std::fmin(h + eps, tank.depth)), target) << target;
            }
            EXPECT_EQ(a, stick_alone(alone, 0, tank.depth, target));
        }
    }
}

} // namespace

// A maker's chart: the tank known only by its volumes at marked readings,
// and between them the monotone piecewise-cubic interpolation of Fritsch
// and Carlson ("Monotone Piecewise Cubic Interpolation", SIAM J. Numer.
// Anal. 17, 1980), with the slopes of Fritsch and Butland (1984) as in
// PCHIP: at each inner point the weighted harmonic mean of the slopes on
// either side, or 0 where the data turn or stay level; at the ends the
// three-point slope, kept to the data's sign and below three times the end
// slope. It passes through every point and, the volumes never falling,
// never falls itself nor overshoots a point.
#include "fill.h"

#include <algorithm>
#include <cmath>

namespace {

double end_slope(double h0, double h1, double d0, double d1)
{
    double m = ((2 * h0 + h1) * d0 - h0 * d1) / (h0 + h1);
    if ((m > 0) != (d0 > 0) || m == 0 || d0 == 0)
        return 0;
    if ((d0 > 0) != (d1 > 0) && std::fabs(m) > 3 * std::fabs(d0))
        return 3 * d0;
    return m;
}

} // namespace

void chart_slopes(Tank &t)
{
    const std::vector<double> &x = t.chart_x, &y = t.chart_y;
    size_t n = x.size();
    t.chart_m.assign(n, 0);
    if (n < 2)
        return;
    std::vector<double> h(n - 1), d(n - 1);
    for (size_t k = 0; k + 1 < n; ++k) {
        h[k] = x[k + 1] - x[k];
        d[k] = (y[k + 1] - y[k]) / h[k];
    }
    if (n == 2) {
        t.chart_m[0] = t.chart_m[1] = d[0];
        return;
    }
    for (size_t k = 1; k + 1 < n; ++k) {
        if (!(d[k - 1] > 0 && d[k] > 0))
            continue;
        double w1 = 2 * h[k] + h[k - 1], w2 = h[k] + 2 * h[k - 1];
        t.chart_m[k] = (w1 + w2) / (w1 / d[k - 1] + w2 / d[k]);
    }
    t.chart_m[0] = end_slope(h[0], h[1], d[0], d[1]);
    t.chart_m[n - 1] = end_slope(h[n - 2], h[n - 3], d[n - 2], d[n - 3]);
}

void derive_chart(Tank &t)
{
    chart_slopes(t);
    t.depth = t.chart_x.empty() ? 0 : t.chart_x.back();
    t.capacity = t.chart_y.empty() ? 0 : t.chart_y.back();
}

double chart_volume(const Tank &t, double h)
{
    const std::vector<double> &x = t.chart_x, &y = t.chart_y, &m = t.chart_m;
    if (x.empty())
        return 0;
    if (!(h > x.front()))
        return y.front();
    if (!(h < x.back()))
        return y.back();
    size_t k = static_cast<size_t>(std::upper_bound(x.begin(), x.end(), h) - x.begin()) - 1;
    double w = x[k + 1] - x[k], s = (h - x[k]) / w, s2 = s * s, s3 = s2 * s;
    double v = (2 * s3 - 3 * s2 + 1) * y[k] + (s3 - 2 * s2 + s) * w * m[k] + (3 * s2 - 2 * s3) * y[k + 1] +
               (s3 - s2) * w * m[k + 1];
    return std::min(std::max(v, y[k]), y[k + 1]);
}

double frac_chart(const Tank &t, double h, const Kept *)
{
    return chart_volume(t, h) / t.capacity;
}

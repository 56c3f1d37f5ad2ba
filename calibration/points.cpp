#include "points.h"

#include <algorithm>
#include <cmath>

namespace {

double held_at(const std::vector<double> &y, size_t k, double (*kept)(double))
{
    return kept ? kept(y[k]) : y[k];
}

// The greatest distance from the curve of the line from point i to point
// j of the grid, holding hi and hj there, and where.
double line_distance(const std::vector<double> &x, const std::vector<double> &y, size_t i, size_t j, double hi,
                     double hj, size_t &where)
{
    double worst = std::fabs(y[i] - hi);
    where = i;
    if (std::fabs(y[j] - hj) > worst) {
        worst = std::fabs(y[j] - hj);
        where = j;
    }
    double slope = (hj - hi) / (x[j] - x[i]);
    for (size_t k = i + 1; k < j; ++k) {
        double d = std::fabs(y[k] - (hi + slope * (x[k] - x[i])));
        if (d > worst) {
            worst = d;
            where = k;
        }
    }
    return worst;
}

// Lines from the first point, each reaching as far along the grid as it
// can keep within the distance: their points, or none when more than n
// are needed.
std::vector<size_t> reaching(const std::vector<double> &x, const std::vector<double> &y, double within, int n,
                             double (*kept)(double))
{
    std::vector<size_t> at = {0};
    size_t last = x.size() - 1, where;
    while (at.back() < last) {
        size_t i = at.back(), j = i + 1;
        double hi = held_at(y, i, kept);
        while (j < last && line_distance(x, y, i, j + 1, hi, held_at(y, j + 1, kept), where) <= within)
            ++j;
        at.push_back(j);
        if (static_cast<int>(at.size()) > n)
            return {};
    }
    return at;
}

Placed with_points(const std::vector<double> &x, const std::vector<double> &y, std::vector<size_t> at,
                   double (*kept)(double))
{
    Placed p;
    p.at = std::move(at);
    for (size_t k : p.at)
        p.held.push_back(held_at(y, k, kept));
    distance(x, y, p);
    return p;
}

} // namespace

void distance(const std::vector<double> &x, const std::vector<double> &y, Placed &p)
{
    p.error = 0;
    p.worst = 0;
    for (size_t s = 0; s + 1 < p.at.size(); ++s) {
        size_t where;
        double d = line_distance(x, y, p.at[s], p.at[s + 1], p.held[s], p.held[s + 1], where);
        if (d > p.error) {
            p.error = d;
            p.worst = where;
        }
    }
}

Placed evenly(const std::vector<double> &x, const std::vector<double> &y, int n, double (*kept)(double))
{
    std::vector<size_t> at;
    size_t last = x.size() - 1;
    for (int k = 0; k < n; ++k) {
        double want = x[0] + (x[last] - x[0]) * k / (n - 1);
        size_t j = static_cast<size_t>(std::lower_bound(x.begin(), x.end(), want) - x.begin());
        if (j > last)
            j = last;
        if (j > 0 && want - x[j - 1] < x[j] - want)
            --j;
        if (at.empty() || j > at.back())
            at.push_back(j);
    }
    if (at.back() != last)
        at.push_back(last);
    return with_points(x, y, at, kept);
}

Placed placed(const std::vector<double> &x, const std::vector<double> &y, int n, double (*kept)(double))
{
    Placed even = evenly(x, y, n, kept);
    // The least distance that n points reach, by halving: the even points
    // reach theirs, so it lies between none and that.
    double lo = 0, hi = even.error;
    std::vector<size_t> best = even.at;
    for (int k = 0; k < 60 && hi - lo > 1e-12 * (std::fabs(hi) + 1e-300); ++k) {
        double mid = 0.5 * (lo + hi);
        std::vector<size_t> at = reaching(x, y, mid, n, kept);
        if (at.empty()) {
            lo = mid;
        } else {
            hi = mid;
            best = at;
        }
    }
    Placed p = with_points(x, y, best, kept);
    // Points held rounded may do better where placed for the curve itself.
    if (kept) {
        Placed free = placed(x, y, n, nullptr);
        Placed rounded = with_points(x, y, free.at, kept);
        if (rounded.error < p.error)
            p = rounded;
    }
    return p.error <= even.error ? p : even;
}

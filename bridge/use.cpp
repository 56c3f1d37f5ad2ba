#include "use.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// An hour's point. A rise of a refill's size starts the points again
// once the next hour keeps it (a refill stays; a spike the median let
// through does not, and its point is dropped).
void close_hour(Use &u)
{
    double v = median_of(u.hour_volumes);
    u.hour_volumes.clear();
    size_t n = u.volumes.size();
    if (u.rising) {
        u.rising = false;
        if (n >= 2 && v - u.volumes[n - 2] > u.refill) {
            u.times.erase(u.times.begin(), u.times.end() - 1);
            u.volumes.erase(u.volumes.begin(), u.volumes.end() - 1);
        } else {
            u.times.pop_back();
            u.volumes.pop_back();
        }
    }
    if (!u.volumes.empty() && v - u.volumes.back() > u.refill)
        u.rising = true;
    u.times.push_back(u.time);
    u.volumes.push_back(v);
    if (u.times.size() > use_hours) {
        u.times.erase(u.times.begin());
        u.volumes.erase(u.volumes.begin());
    }
}

// The counter: a fall from the mark of the deadband or more is counted
// and the mark follows it down; a rise moves the mark up uncounted.
void count(Use &u, double volume)
{
    if (u.mark < 0 || volume > u.mark) {
        u.mark = volume;
    } else if (u.mark - volume >= u.deadband) {
        u.used += u.mark - volume;
        u.mark = volume;
    }
}

double ranked(std::vector<double> &v, size_t k)
{
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(k), v.end());
    return v[k];
}

} // namespace

double median_of(std::vector<double> v)
{
    size_t h = v.size() / 2;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(h), v.end());
    double hi = v[h];
    if (v.size() % 2)
        return hi;
    double lo = *std::max_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(h));
    return (lo + hi) * 0.5;
}

bool use_add(Use &u, double time, double volume)
{
    long hour = static_cast<long>(std::floor(time / 3600));
    bool closed = false;
    if (u.hour >= 0 && hour > u.hour) {
        close_hour(u);
        use_rate(u);
        closed = true;
    }
    if (hour > u.hour)
        u.hour = hour;
    u.time = std::max(u.time, time);
    u.volume = volume;
    u.hour_volumes.push_back(volume);
    if (u.hour_volumes.size() > use_per_hour)
        u.hour_volumes.erase(u.hour_volumes.begin());
    count(u, volume);
    return closed;
}

void use_rate(Use &u)
{
    size_t n = u.times.size();
    u.known = false;
    if (n < 6 || u.times.back() - u.times.front() < 6 * 3600.0)
        return;
    std::vector<double> slopes;
    slopes.reserve(n * (n - 1) / 2);
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 1; j < n; ++j)
            if (u.times[j] > u.times[i])
                slopes.push_back((u.volumes[j] - u.volumes[i]) / (u.times[j] - u.times[i]));
    size_t m = slopes.size();
    if (m < 3)
        return;
    double slope = m % 2 ? ranked(slopes, m / 2) : (ranked(slopes, m / 2 - 1) + ranked(slopes, m / 2)) * 0.5;
    // Sen's interval: the slopes of ranks (m - c)/2 and (m + c)/2, c from
    // the variance of Kendall's S without ties.
    double nn = static_cast<double>(n);
    double c = 1.959963984540054 * std::sqrt(nn * (nn - 1) * (2 * nn + 5) / 18);
    double lo = std::floor((static_cast<double>(m) - c) * 0.5), hi = std::ceil((static_cast<double>(m) + c) * 0.5);
    size_t kl = static_cast<size_t>(std::clamp(lo, 0.0, static_cast<double>(m - 1)));
    size_t kh = static_cast<size_t>(std::clamp(hi, 0.0, static_cast<double>(m - 1)));
    double s_lo = ranked(slopes, kl), s_hi = ranked(slopes, kh);
    // Falling volume is use: the rate a day is the slope's negative.
    u.rate = -slope * 86400;
    u.low = -s_hi * 86400;
    u.high = -s_lo * 86400;
    u.known = true;
}

bool days_until(const Use &u, double volume, double to, double &days, double &low, double &high)
{
    if (!u.known || !(u.rate > 0))
        return false;
    double left = std::max(volume - to, 0.0);
    days = left / u.rate;
    low = left / u.high;
    high = u.low > 0 ? left / u.low : std::numeric_limits<double>::infinity();
    return true;
}

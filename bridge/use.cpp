#include "use.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double hour_s = 3600, day_s = 86400;
constexpr double settle_s = 900;      // an event has settled when its last quarter hour holds still
constexpr double event_most_s = 6 * hour_s;

long day_of(double t)
{
    return static_cast<long>(std::floor(t / day_s));
}

// An hour's level: the mean of the middle half of its readings, which a
// spike the median let through does not move and which reads between a
// sensor's steps.
double trimmed_mean(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    size_t cut = v.size() / 4;
    double sum = 0;
    size_t n = 0;
    for (size_t i = cut; i < v.size() - cut; ++i) {
        sum += v[i];
        ++n;
    }
    return sum / static_cast<double>(n);
}

void close_hour(Use &u)
{
    if (u.hour_volumes.empty())
        return;
    double p = trimmed_mean(u.hour_volumes);
    u.hour_volumes.clear();
    if (u.mark < 0) {
        u.mark = p;
    } else if (p < u.mark) {
        u.used += u.mark - p;
        u.mark = p;
    }
}

// The day's accounting of every reading, an event's too.
bool count_day(Use &u, double t)
{
    long d = day_of(t);
    bool closed = false;
    // A day counted from a start the counter had not reached (its first
    // hour not yet closed) is not whole: day_used -1.
    if (u.day == LONG_MIN) {
        u.day = d;
        u.day_used = -1;
        u.day_first = u.day_last = t;
        u.day_gap = 0;
        return false;
    }
    if (d > u.day) {
        close_hour(u);
        double start = static_cast<double>(u.day) * day_s;
        Day done;
        done.day = u.day;
        done.used = u.used - std::max(u.day_used, 0.0);
        // Read whole: never silent longer than three hours, or than two
        // and a half of the sensor's usual intervals where it reads seldom.
        double gap = std::max(u.day_gap, t - u.day_last), allowed = std::max(3 * hour_s, 2.5 * u.interval);
        done.whole = u.day_used >= 0 && d == u.day + 1 && u.day_first - start <= allowed && gap <= allowed;
        u.days.push_back(done);
        if (u.days.size() > days_kept)
            u.days.erase(u.days.begin());
        u.day = d;
        u.day_used = u.mark < 0 ? -1 : u.used;
        u.day_first = t;
        u.day_gap = t - u.day_last;
        closed = true;
    } else if (t > u.day_last) {
        u.day_gap = std::max(u.day_gap, t - u.day_last);
    }
    if (t > u.day_last) {   // the usual interval: a slow mean of the last ones, a long silence held to four of it
        double dt = u.interval > 0 ? std::min(t - u.day_last, 4 * u.interval) : t - u.day_last;
        u.interval = u.interval > 0 ? 0.9 * u.interval + 0.1 * dt : dt;
    }
    u.day_last = std::max(u.day_last, t);
    return closed;
}

void normal(Use &u, double t, double v)
{
    long h = static_cast<long>(std::floor(t / hour_s));
    if (h > u.hour) {
        close_hour(u);
        u.hour = h;
    }
    u.hour_volumes.push_back(v);
    if (u.hour_volumes.size() > 240)
        u.hour_volumes.erase(u.hour_volumes.begin());
    u.recent.emplace_back(t, v);
    size_t old = 0;
    while (u.recent.size() - old > recent_kept || (u.recent.size() - old > 1 && u.recent[old].first < t - hour_s))
        ++old;
    u.recent.erase(u.recent.begin(), u.recent.begin() + static_cast<std::ptrdiff_t>(old));
}

// The level the next reading is judged against: the median of the last
// hour's normal readings (the last few of them).
double reference(const Use &u)
{
    double v[recent_kept];
    size_t n = 0;
    for (const auto &[t, x] : u.recent)
        v[n++] = x;
    size_t h = n / 2;
    std::nth_element(v, v + h, v + n);
    if (n % 2)
        return v[h];
    return (*std::max_element(v, v + h) + v[h]) * 0.5;
}

// Whether the event's readings hold still: its last quarter hour (three
// readings at least) within a band of the noise.
bool settled(const Use &u, double &level)
{
    const auto &m = u.moved;
    if (m.size() < 3)
        return false;
    double end = m.back().first;
    size_t from = m.size() - 3;
    while (from > 0 && m[from - 1].first >= end - settle_s)
        --from;
    bool long_enough = end - m[from].first >= settle_s || m.size() - from >= 3;
    std::vector<double> v;
    double lo = m[from].second, hi = lo;
    for (size_t i = from; i < m.size(); ++i) {
        v.push_back(m[i].second);
        lo = std::min(lo, m[i].second);
        hi = std::max(hi, m[i].second);
    }
    level = median_of(v);
    double band = std::max(4 * u.noise, 0.003 * u.capacity);
    return long_enough && (hi - lo <= band || end - m.front().first >= event_most_s);
}

} // namespace

double rise_least(const Use &u)
{
    return std::max(0.02 * u.capacity, 8 * u.noise);
}

double fall_least(const Use &u)
{
    return std::max({u.rate > 0 ? u.rate : 0.03 * u.capacity, 6 * u.noise, 0.003 * u.capacity});
}

Taken use_add(Use &u, double time, double volume)
{
    Taken s;
    s.day = count_day(u, time);
    if (u.moving == 0) {
        if (!u.recent.empty()) {
            double ref = reference(u), d = volume - ref;
            if (d >= rise_least(u) || -d >= fall_least(u)) {
                u.moving = d > 0 ? 1 : -1;
                u.before = ref;
                u.moved.assign(1, {time, volume});
                return s;
            }
        }
        normal(u, time, volume);
        return s;
    }
    u.moved.emplace_back(time, volume);
    double level = 0;
    bool still = settled(u, level);
    double least = u.moving > 0 ? rise_least(u) : fall_least(u);
    if (std::fabs(volume - u.before) < 0.5 * least || (still && (level - u.before) * u.moving < least)) {
        // Back where it was: no event, the readings taken as they came.
        std::vector<std::pair<double, double>> back;
        back.swap(u.moved);
        u.moving = 0;
        for (const auto &[t, v] : back)
            normal(u, t, v);
        return s;
    }
    if (!still)
        return s;
    s.event = true;
    s.e.delivery = u.moving > 0;
    s.e.time = u.moved.front().first;
    s.e.before = u.before;
    s.e.after = level;
    s.e.volume = std::fabs(level - u.before);
    if (!s.e.delivery)
        u.lost += s.e.volume;
    // The level starts again from where the event left it: the hour and
    // the mark from the settled readings.
    close_hour(u);
    u.mark = level;
    u.recent.clear();
    u.hour = -1;
    std::vector<std::pair<double, double>> m;
    m.swap(u.moved);
    u.moving = 0;
    for (const auto &[t, v] : m)
        if (t >= m.back().first - settle_s)
            normal(u, t, v);
    return s;
}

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

/*
 * Turns a tank's daily use and the outdoor temperature into a running total of use to come, with
 * its variance, and reads from it the days until an amount is used and the rate over a week.
 * Readings and forecasts collect in Weather, where each day that ends scores the forecasts made
 * for it, and those errors set how far later forecasts are trusted. model_of() fits the past,
 * outlook_of() carries the fit forward a day at a time, and days_until() and week_rate()
 * interpolate in the result. Days are whole numbers counted from 1970 in UTC, times are seconds,
 * and temperatures are kept in Celsius.
 */
#include "forecast.h"

#include "csv.h"
#include "exact.h"
#include "sensor.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

constexpr long fit_days = 90;      // the days a fit looks back over
constexpr long recent_days = 14;   // the recent mean's days
constexpr long least_days = 7;     // the whole days before any guess
constexpr long weather_least = 14; // and before degree days
constexpr size_t horizon = 730;    // the days an outlook looks ahead

double to_celsius(double t, bool fahrenheit)
{
    return fahrenheit ? (t - 32) / 1.8 : t;
}

// The slot of a month and day in a 366-day year.
int slot_of(long m, long d)
{
    // 2000 is a leap year, so February 29 has a slot of its own (59) and March 1 is slot 60
    // whatever the year.
    return static_cast<int>(days_from_civil(2000, m, d) - days_from_civil(2000, 1, 1));
}

int slot_of_day(long day)
{
    long y, m, d;
    civil_from_days(day, y, m, d);
    return slot_of(m, d);
}

double normal_pdf(double x)
{
    return 0.3989422804014327 * std::exp(-0.5 * x * x);
}

double normal_cdf(double x)
{
    return 0.5 * std::erfc(-x / std::sqrt(2.0));
}

// Student's t's 0.975 quantile, by its expansion in the normal's
// (Abramowitz and Stegun 26.7.5), close enough from 3 degrees of freedom.
double t975(double dof)
{
    // The terms divide by powers of v, so fewer than 3 degrees of freedom are taken as 3.
    double z = 1.959963984540054, v = std::max(dof, 3.0);
    double z3 = z * z * z, z5 = z3 * z * z, z7 = z5 * z * z;
    return z + (z3 + z) / (4 * v) + (5 * z5 + 16 * z3 + 3 * z) / (96 * v * v) +
           (3 * z7 + 19 * z5 + 17 * z3 - 15 * z) / (384 * v * v * v);
}

// The correlation a day apart of a series of residuals (pairs of days
// next to each other), within [0, 0.9].
double lag_one(const std::vector<long> &day, const std::vector<double> &r)
{
    // The residuals must already be about zero, in order of day. A gap adds nothing to num but its
    // days still count in den, which pulls the result towards 0. Residuals 1, 1, -1, -1 on four
    // days running give 1 / 4 = 0.25.
    double num = 0, den = 0;
    for (double x : r)
        den += x * x;
    for (size_t i = 1; i < r.size(); ++i)
        if (day[i] == day[i - 1] + 1)
            num += r[i] * r[i - 1];
    if (!(den > 0))
        return 0;
    // The cap of 0.9 keeps 1 - rho well above zero for model_of(), which divides by it.
    return std::clamp(num / den, 0.0, 0.9);
}

} // namespace

// An observed mean goes before a forecast, and a forecast before the normals. On false, t is left
// as it was.
bool temperature_of(const Weather &w, long day, double &t, bool observed_only)
{
    if (auto it = w.observed.find(day); it != w.observed.end() && it->second.second > 0) {
        t = it->second.first / static_cast<double>(it->second.second);
        return true;
    }
    if (observed_only)
        return false;
    if (auto it = w.forecast.find(day); it != w.forecast.end()) {
        t = it->second;
        return true;
    }
    if (!w.normals.empty()) {
        // The normals are indexed by slot, so a table that is not empty must hold all 366.
        t = w.normals[static_cast<size_t>(slot_of_day(day))];
        return true;
    }
    return false;
}

namespace {

// A day observed whole: its forecasts' errors.
void learn(Weather &w, long day)
{
    auto it = w.issued.find(day);
    auto seen = w.observed.find(day);
    if (it == w.issued.end() || seen == w.observed.end() || seen->second.second == 0)
        return;
    double t = seen->second.first / static_cast<double>(seen->second.second);
    for (size_t k = 0; k < forecast_leads; ++k) {
        // NaN marks a lead at which no forecast was made for this day.
        if (std::isnan(it->second[k]))
            continue;
        double e = it->second[k] - t;
        w.err_ss[k] += e * e;
        w.err_n[k] += 1;
        // Errors are filed under the day the forecast was made, so that those of one forecast at
        // neighbouring leads can be paired. Of a forecast made on day 100, the error for day 102
        // (k = 2) meets the one left by day 101 (k = 1); this needs days to be learned in order.
        long made = day - static_cast<long>(k);
        auto &errors = w.missed.try_emplace(made).first->second;
        if (errors[0] == 0 && errors[1] == 0)
            errors.fill(std::numeric_limits<double>::quiet_NaN());
        errors[k] = e;
        if (k > 0 && !std::isnan(errors[k - 1])) {
            w.err_xy += e * errors[k - 1];
            w.err_xx += errors[k - 1] * errors[k - 1];
        }
    }
    // Drops this day and the days before it, so a day is scored once and days without readings do
    // not pile up.
    w.issued.erase(w.issued.begin(), ++it);
    while (!w.missed.empty() && w.missed.begin()->first < day - static_cast<long>(forecast_leads))
        w.missed.erase(w.missed.begin());
}

} // namespace

// The new forecast replaces the old one whole, while issued keeps what was said of each day at
// each lead. Made on day 100, the temperature for day 103 goes to lead 3; a second forecast on the
// same day overwrites it.
void weather_forecast(Weather &w, long day, const std::map<long, double> &days)
{
    w.forecast = days;
    w.forecast_day = day;
    for (const auto &[d, t] : days) {
        // Days already past or beyond the last lead stay in w.forecast but are not kept for
        // scoring.
        long lead = d - day;
        if (lead < 0 || lead >= static_cast<long>(forecast_leads))
            continue;
        auto &at = w.issued.try_emplace(d).first->second;
        if (at[0] == 0 && at[1] == 0 && at[2] == 0)
            at.fill(std::numeric_limits<double>::quiet_NaN());
        at[static_cast<size_t>(lead)] = t;
    }
    while (w.issued.size() > 2 * forecast_leads)
        w.issued.erase(w.issued.begin());
}

double forecast_sd(const Weather &w, long lead)
{
    size_t k = static_cast<size_t>(std::clamp(lead, 0L, static_cast<long>(forecast_leads) - 1));
    // The prior counts as five errors, so a few bad days cannot swing the result. At lead 0 with
    // none learned it gives 1.5 °C; five errors whose squares sum to 45 make it sqrt((11.25 + 45)
    // / 10), about 2.4.
    double prior = 1.5 + 0.4 * static_cast<double>(k), weight = 5;
    return std::sqrt((weight * prior * prior + w.err_ss[k]) / (weight + w.err_n[k]));
}

double forecast_rho(const Weather &w)
{
    // With no pairs learned this is 10 / 20 = 0.5, and den cannot be zero.
    double weight = 5 * 4;   // as five days of prior with errors of 2 °C
    return std::clamp((0.5 * weight + w.err_xy) / (weight + w.err_xx), 0.0, 0.9);
}

void weather_observe(Weather &w, double time, double celsius)
{
    long day = static_cast<long>(std::floor(time / 86400));
    // A day is scored when the first reading of a later day comes in, since its mean is not final
    // before. A late reading still joins its own day's mean but does not score that day again.
    if (day > w.observing) {
        if (w.observing)
            learn(w, w.observing);
        w.observing = day;
    }
    w.latest = celsius;
    w.read = true;
    auto &d = w.observed[day];
    d.first += celsius;
    ++d.second;
    // Bounds the memory, oldest days first; model_of() looks back 365 days, well inside this.
    while (w.observed.size() > 550)
        w.observed.erase(w.observed.begin());
}

bool forecast_of(const std::string &payload, bool fahrenheit, std::map<long, double> &days, std::string &why)
{
    // With exceptions turned off, bad json comes back as a discarded value instead of a throw.
    nlohmann::json doc = nlohmann::json::parse(payload, nullptr, false);
    if (doc.is_discarded()) {
        why = "not json";
        return false;
    }
    // Three shapes are taken: a bare list, an object with a forecast member, and an object whose
    // single member holds such an object.
    const nlohmann::json *list = &doc;
    if (list->is_object() && list->contains("forecast"))
        list = &(*list)["forecast"];
    else if (list->is_object() && list->size() == 1 && list->begin()->is_object() && list->begin()->contains("forecast"))
        list = &(*list->begin())["forecast"];
    if (!list->is_array()) {
        why = "no list of days (forecast) in it";
        return false;
    }
    // Cleared once a list is found: the two refusals above leave the caller's days alone, the one
    // below leaves them empty.
    days.clear();
    for (const nlohmann::json &e : *list) {
        // An entry that lacks a date or a temperature is passed over, and the rest of the list
        // still counts.
        if (!e.is_object() || !e.contains("datetime") || !e["datetime"].is_string() || !e.contains("temperature") ||
            !e["temperature"].is_number())
            continue;
        std::string when = e["datetime"].get<std::string>();
        double t = 0;
        // The date is taken as written, without its hour or zone, so a local midnight does not
        // slip into the day before in UTC.
        if (when.size() < 10 || !iso_time(when.substr(0, 10) + "T00:00:00Z", t))
            continue;
        // A high of 10 with a low of 2 counts as 6; without a low, the high stands for the day.
        double high = e["temperature"].get<double>(), mean = high;
        if (e.contains("templow") && e["templow"].is_number())
            mean = (high + e["templow"].get<double>()) * 0.5;
        double c = to_celsius(mean, fahrenheit);
        if (!(c >= -90 && c <= 70))   // beyond any weather on earth
            continue;
        // When a date comes twice, the later entry in the list wins.
        days[static_cast<long>(std::floor(t / 86400))] = c;
    }
    if (days.empty()) {
        why = "no day in it with a datetime and a temperature";
        return false;
    }
    return true;
}

std::string normals_of(const std::string &text, const std::string &name, bool fahrenheit, std::vector<double> &normals)
{
    Csv_table t;
    if (Refusal bad = csv_table(text, name, t))
        return name + ":" + std::to_string(bad.line) + ": " + bad.why;
    std::vector<int> at;
    if (Refusal bad = csv_columns(t, name, {"date", "temperature"}, {"date", "temperature"}, at))
        return name + ":" + std::to_string(bad.line ? bad.line : t.header_line) + ": " + bad.why;
    std::vector<double> given(366, std::numeric_limits<double>::quiet_NaN());
    for (size_t i = 0; i < t.rows.size(); ++i) {
        const std::string &date = t.rows[i][static_cast<size_t>(at[0])], &temp = t.rows[i][static_cast<size_t>(at[1])];
        std::string line = name + ":" + std::to_string(t.lines[i]) + ": ";
        double v = 0;
        if (date.size() != 5 || date[2] != '-' || !isdigit(static_cast<unsigned char>(date[0])) ||
            !isdigit(static_cast<unsigned char>(date[1])) || !isdigit(static_cast<unsigned char>(date[3])) ||
            !isdigit(static_cast<unsigned char>(date[4])))
            return line + "date: must be a month and day (01-31), not " + date;
        long m = std::atol(date.substr(0, 2).c_str()), d = std::atol(date.substr(3).c_str());
        long y, cm, cd;
        // A day the month does not have comes back as another date: 02-30 turns into March 1,
        // whose day is not 30, and is refused. 02-29 passes, as 2000 is a leap year.
        civil_from_days(days_from_civil(2000, m, d), y, cm, cd);
        if (m < 1 || m > 12 || cd != d)
            return line + "date: no such day, " + date;
        // The limits apply to the number as written, before any conversion from Fahrenheit.
        if (!read_plain(temp, v).empty() || v < -100 || v > 200)
            return line + "temperature: must be a number, not " + temp;
        given[static_cast<size_t>(slot_of(m, d))] = to_celsius(v, fahrenheit);
    }
    // The days it leaves out, from the days on either side (around the
    // year's end too).
    std::vector<size_t> known;
    for (size_t i = 0; i < 366; ++i)
        if (!std::isnan(given[i]))
            known.push_back(i);
    if (known.empty())
        return name + ": no day in it";
    // The filling below reads given and writes normals, so a filled day is never used as a
    // neighbour. Refusals return before this line and leave normals untouched.
    normals = given;
    for (size_t i = 0; i < 366; ++i) {
        if (!std::isnan(given[i]))
            continue;
        size_t after = 0;
        while (after < known.size() && known[after] < i)
            ++after;
        // Both indexes wrap, to join December to January. With slots 10 and 360 known, slot 2 has
        // a = 360 and b = 10: span is 16 and in is 8, so it lies halfway. With one day known, span
        // is 0 and its value fills the year.
        size_t a = known[(after + known.size() - 1) % known.size()], b = known[after % known.size()];
        double span = static_cast<double>((b + 366 - a) % 366), in = static_cast<double>((i + 366 - a) % 366);
        normals[i] = span > 0 ? given[a] + (given[b] - given[a]) * (in / span) : given[a];
    }
    return "";
}

Model model_of(const std::vector<Day> &days, const Weather &w, bool heats)
{
    Model m;
    if (days.empty())
        return m;
    // The days must come in rising order: the last one ends the window, and lag_one() looks for
    // neighbours in sequence.
    long last = days.back().day;
    std::vector<long> d;
    std::vector<double> y;
    for (const Day &k : days)
        if (k.whole && k.day > last - fit_days && std::isfinite(k.used)) {
            d.push_back(k.day);
            y.push_back(k.used);
        }
    m.days = static_cast<long>(d.size());
    // Too few days return the model with its defaults.
    if (m.days < least_days)
        return m;
    // The temperatures' spread about their normals.
    if (!w.normals.empty()) {
        std::vector<long> ad;
        std::vector<double> an;
        for (const auto &[day, sum] : w.observed)
            if (day > last - 365 && sum.second > 0) {
                ad.push_back(day);
                an.push_back(sum.first / static_cast<double>(sum.second) - w.normals[static_cast<size_t>(slot_of_day(day))]);
            }
        if (an.size() >= 14) {
            double mean = 0, ss = 0;
            for (double a : an)
                mean += a;
            mean /= static_cast<double>(an.size());
            std::vector<double> c;
            for (double a : an) {
                ss += (a - mean) * (a - mean);
                c.push_back(a - mean);
            }
            // The spread is taken about the anomalies' own mean, so a place steadily warmer than
            // its normals does not count as variable. The floors of 1 °C and 0.3 keep a short calm
            // spell from promising too much certainty.
            m.t_sigma = std::max(std::sqrt(ss / static_cast<double>(an.size() - 1)), 1.0);
            m.t_rho = std::clamp(lag_one(ad, c), 0.3, 0.9);
        }
    }
    // The recent days' mean.
    size_t from = d.size() > static_cast<size_t>(recent_days) ? d.size() - static_cast<size_t>(recent_days) : 0;
    // These are the last 14 days kept, which may span more than 14 on the calendar. At least 7 are
    // here, so n - 1 is not zero.
    double mean = 0;
    for (size_t i = from; i < d.size(); ++i)
        mean += y[i];
    double n = static_cast<double>(d.size() - from);
    mean /= n;
    std::vector<double> r;
    std::vector<long> rd;
    double ss = 0;
    for (size_t i = from; i < d.size(); ++i) {
        r.push_back(y[i] - mean);
        rd.push_back(d[i]);
        ss += (y[i] - mean) * (y[i] - mean);
    }
    // The recent model is filled in whole before degree days are tried, so each return from here
    // to the weather fit hands back a usable model.
    m.kind = Model::recent;
    m.base = mean;
    m.sigma = std::sqrt(ss / (n - 1));
    m.rho = lag_one(rd, r);
    // The mean of correlated days is less sure than of independent ones.
    m.v_bb = m.sigma * m.sigma / n * (1 + m.rho) / (1 - m.rho);
    m.dof = n - 1;
    if (!heats)
        return m;
    // Degree days: the days whose temperature is known, each base
    // temperature of a grid, the one that fits best (of those that fit
    // about as well, the one nearest 15 °C: a winter alone cannot tell
    // it from the base load).
    std::vector<long> wd;
    std::vector<double> wy, wt;
    for (size_t i = 0; i < d.size(); ++i) {
        double t = 0;
        // An observed or forecast temperature will do, but not a normal: it says nothing of how
        // cold that day was, and would blur the slope.
        if (temperature_of(w, d[i], t, true) || (w.forecast.count(d[i]) && temperature_of(w, d[i], t))) {
            wd.push_back(d[i]);
            wy.push_back(y[i]);
            wt.push_back(t);
        }
    }
    double wn = static_cast<double>(wd.size());
    if (static_cast<long>(wd.size()) < weather_least)
        return m;
    struct Fit {
        double tb, b, s, sse, sx, sxx;
        bool through_zero;
    };
    std::vector<Fit> fits;
    // Tries 121 base temperatures, from -5 to 25 °C in steps of a quarter. For each one the fit is
    // a straight line, use = b + s × degree days.
    for (int k = 0; k <= 120; ++k) {
        double tb = -5 + 0.25 * k;
        double sx = 0, sxx = 0, sy = 0, sxy = 0;
        int heating = 0;
        for (size_t i = 0; i < wd.size(); ++i) {
            // With a base of 15, a day at 5 °C has 10 degree days and a day at 18 °C has none.
            double x = std::max(0.0, tb - wt[i]);
            heating += x > 0;
            sx += x;
            sxx += x * x;
            sy += wy[i];
            sxy += x * wy[i];
        }
        // Fewer than five heating days are too few to carry a slope.
        if (heating < 5)
            continue;
        double cxx = sxx - sx * sx / wn, cxy = sxy - sx * sy / wn;
        // If the days all have the same degree days, no slope can be told from the base use.
        if (!(cxx > 0))
            continue;
        Fit f{tb, 0, cxy / cxx, 0, sx, sxx, false};
        f.b = (sy - f.s * sx) / wn;
        // Use without heating cannot be below zero, so the line is fitted again through the
        // origin. through_zero is kept because the variances then have other formulas.
        if (f.b < 0) {
            f.b = 0;
            f.s = sxy / sxx;
            f.through_zero = true;
        }
        if (!(f.s > 0))
            continue;
        for (size_t i = 0; i < wd.size(); ++i) {
            double e = wy[i] - f.b - f.s * std::max(0.0, tb - wt[i]);
            f.sse += e * e;
        }
        fits.push_back(f);
    }
    if (fits.empty())
        return m;
    double least = fits[0].sse;
    for (const Fit &f : fits)
        least = std::min(least, f.sse);
    // The best, and the base temperatures the days cannot tell from it (the
    // 95 % region of the fit's residual sum of squares): their use to come
    // tells how much the base temperature's own doubt adds.
    const Fit *best = nullptr, *lo = nullptr, *hi = nullptr;
    for (const Fit &f : fits)
        if (f.sse == least && !best)
            best = &f;
    // The best fit passes its own test, so lo and hi are both set after the loop. With 33 days the
    // limit is 1 + 3.84 / 30, about 1.13 times the least.
    for (const Fit &f : fits)
        if (f.sse <= least * (1 + 3.84 / (wn - 3))) {
            if (!lo || f.tb < lo->tb)
                lo = &f;
            if (!hi || f.tb > hi->tb)
                hi = &f;
        }
    // Three degrees of freedom go to the base use, the slope and the base temperature; at least 14
    // days are here, so the divisor is positive.
    double s2 = best->sse / (wn - 3);
    double v_ss = best->through_zero ? s2 / best->sxx : s2 / (best->sxx - best->sx * best->sx / wn);
    // Degrees days must explain the use: the slope well beyond its error,
    // and the days closer to the fit than to their mean.
    double total = 0, ybar = 0;
    for (double v : wy)
        ybar += v;
    ybar /= wn;
    for (double v : wy)
        total += (v - ybar) * (v - ybar);
    // The slope must be at least three standard errors, and the fit must take away a fifth or more
    // of the scatter about the mean; otherwise the recent model stands.
    if (best->s < 3 * std::sqrt(v_ss) || best->sse > 0.8 * total)
        return m;
    std::vector<double> res;
    for (size_t i = 0; i < wd.size(); ++i)
        res.push_back(wy[i] - best->b - best->s * std::max(0.0, best->tb - wt[i]));
    m.kind = Model::weather;
    m.alike[0] = {lo->b, lo->s, lo->tb};
    m.alike[1] = {hi->b, hi->s, hi->tb};
    m.days = static_cast<long>(wd.size());
    m.base = best->b;
    m.slope = best->s;
    m.tb = best->tb;
    m.sigma = std::sqrt(s2);
    m.rho = lag_one(wd, res);
    m.dof = wn - 3;
    // Through the origin the base use is held at zero and has no error of its own. Otherwise these
    // are s2 times the inverse of the 2 × 2 normal matrix. v_bs is negative, as a higher base use
    // goes with a lower slope.
    if (best->through_zero) {
        m.v_bb = m.v_bs = 0;
        m.v_ss = v_ss;
    } else {
        double det = wn * best->sxx - best->sx * best->sx;
        m.v_bb = s2 * best->sxx / det;
        m.v_bs = -s2 * best->sx / det;
        m.v_ss = s2 * wn / det;
    }
    return m;
}

// mean[k] is the total use from the start of day to the end of day + k, not that day's own, and
// var[k] is the variance of that total.
Outlook outlook_of(const Model &m, const Weather &w, long day, double most)
{
    Outlook o;
    o.from = day;
    if (m.kind == Model::learning)
        return o;
    o.known = true;
    o.z = t975(m.dof);
    // The last day whose temperature is known (observed or forecast), and
    // how far it was from its normal: that anomaly fades a day at a time.
    long known_to = day - 1;
    double anomaly = 0, anomaly_sd = 0;
    bool normals = !w.normals.empty();
    auto normal_at = [&](long d) { return w.normals[static_cast<size_t>(slot_of_day(d))]; };
    double persisted = 0;
    int persisted_n = 0;
    // Runs from oldest to newest, so the latest observed day is the one that sets known_to and the
    // anomaly.
    for (long d = day - 7; d < day; ++d) {
        double t = 0;
        if (temperature_of(w, d, t, true)) {
            persisted += t;
            ++persisted_n;
            known_to = d;
            anomaly = normals ? t - normal_at(d) : 0;
        }
    }
    double sum = 0, x_sum = 0, resid = 0, h = 0, weather = 0, q = 0, a_prev = 0;
    double alike_sum[2] = {0, 0};
    double f_rho = forecast_rho(w);
    for (size_t k = 0; k < horizon; ++k) {
        bool in_forecast = false;
        long d = day + static_cast<long>(k);
        double u = m.base, a = 0, x = 0, alike_u[2] = {m.base, m.base};
        if (m.kind == Model::weather) {
            double t = 0, sd = m.t_sigma;
            auto f = w.forecast.find(d);
            in_forecast = f != w.forecast.end() && d - w.forecast_day < static_cast<long>(forecast_leads);
            if (in_forecast) {
                t = f->second;
                // A forecast is not taken as less sure than the plain spread about the normals.
                sd = std::min(forecast_sd(w, d - w.forecast_day), m.t_sigma);
                known_to = d;
                anomaly = normals ? t - normal_at(d) : 0;
                anomaly_sd = sd;
            } else if (normals) {
                // With t_rho 0.5 and a last anomaly of 4 °C, two days on fade is 0.25 and the day
                // is put 1 °C above its normal. As fade goes to zero, sd grows to t_sigma.
                double fade = std::pow(m.t_rho, static_cast<double>(d - known_to));
                t = normal_at(d) + fade * anomaly;
                sd = std::sqrt(m.t_sigma * m.t_sigma * (1 - fade * fade) + fade * fade * anomaly_sd * anomaly_sd);
            } else if (persisted_n > 0) {
                t = persisted / persisted_n;
            } else {
                t = m.tb;   // nothing known of the weather: as at the base temperature
            }
            // The degree days expected of a temperature this unsure.
            auto degree_days = [&](double tb) {
                // The mean of max(0, tb - T) for a normal T, which needs sd above zero. At t = tb
                // with sd 2 it gives 0.8 degree days where the plain difference gives none, so
                // mild days still count some use.
                double g = (tb - t) / sd;
                return sd * normal_pdf(g) + (tb - t) * normal_cdf(g);
            };
            x = degree_days(m.tb);
            u = m.base + m.slope * x;
            // The day's deviation due to temperature: the slope times sd, scaled by the chance
            // that the day is a heating day at all.
            a = m.slope * normal_cdf((m.tb - t) / sd) * sd;
            for (int i = 0; i < 2; ++i)
                alike_u[i] = m.alike[i].base + m.alike[i].slope * degree_days(m.alike[i].tb);
        }
        double n = static_cast<double>(k + 1);
        sum += u;
        x_sum += x;
        // The days' own scatter, correlated a day apart.
        if (k > 0)
            h = m.rho * (h + 1);
        // h is rho + rho² + ... up to k terms, the day's correlation with those before it. With
        // rho 0.5 the first day adds sigma² and the second 2 sigma², 3 in all, where independent
        // days would give 2.
        resid += m.sigma * m.sigma * (1 + 2 * h);
        // The weather's, correlated as a forecast's errors are, or after it
        // as the anomalies are.
        if (k > 0)
            q = (in_forecast ? f_rho : m.t_rho) * (q + a_prev);
        // q gathers the earlier days' a, each faded by its distance. a_prev has to be set after
        // this, or the day would be paired with itself.
        weather += a * a + 2 * a * q;
        a_prev = a;
        // An error in the base use or slope is the same on every day, so it grows with the square
        // of the total where independent scatter grows with the number of days.
        double fit = n * n * m.v_bb + 2 * n * x_sum * m.v_bs + x_sum * x_sum * m.v_ss;
        // The base temperature's doubt: the farther of the two alike, as a
        // 95 % bound.
        double tb_doubt = 0;
        for (int i = 0; i < 2; ++i) {
            alike_sum[i] += alike_u[i];
            // Dividing by 1.96 turns a 95 % bound into a standard deviation, so it can be added to
            // the variances. For the recent model both totals equal sum and this is zero.
            double off = (alike_sum[i] - sum) / 1.96;
            tb_doubt = std::max(tb_doubt, off * off);
        }
        o.mean.push_back(sum);
        o.var.push_back(resid + weather + fit + tb_doubt);
        // Far enough: the least use it allows has taken the most it is
        // asked of, and a week is in.
        if (k >= 8 && sum - o.z * std::sqrt(o.var.back()) >= most)
            break;
    }
    return o;
}

namespace {

// The sum and variance at y days from the outlook's start, between the
// ends of days.
void at(const Outlook &o, double y, double &s, double &v)
{
    y = std::clamp(y, 0.0, static_cast<double>(o.mean.size()));
    size_t k = static_cast<size_t>(std::floor(y));
    if (k >= o.mean.size()) {
        s = o.mean.back();
        v = o.var.back();
        return;
    }
    // Day 0 starts from nothing used. With totals of 10 and 30, y = 1.5 gives 10 + 0.5 × 20 = 20.
    double s0 = k ? o.mean[k - 1] : 0, v0 = k ? o.var[k - 1] : 0, f = y - static_cast<double>(k);
    s = s0 + f * (o.mean[k] - s0);
    v = v0 + f * (o.var[k] - v0);
}

// The first x from f on where the use from f plus side × z standard
// deviations reaches need; false when it does not within the outlook.
bool reach(const Outlook &o, double f, double need, double need_var, double side, double &x)
{
    double s0, v0;
    at(o, f, s0, v0);
    // Just the variance gained since f counts, as what was used before it is known by now. A side
    // of 1 gives the early date, -1 the late one and 0 the middle.
    auto g = [&](double y) {
        double s, v;
        at(o, y, s, v);
        return s - s0 + side * o.z * std::sqrt(std::max(v - v0, 0.0) + need_var) - need;
    };
    double end = static_cast<double>(o.mean.size());
    double lo = f, hi = std::floor(f) + 1;
    if (g(lo) >= 0) {
        x = 0;
        return true;
    }
    // Steps by ends of days until one reaches need, which leaves the crossing between lo and hi.
    // The first step may be a part of a day, as f need not be whole.
    while (hi <= end && g(hi) < 0) {
        lo = hi;
        hi += 1;
    }
    if (hi > end)
        return false;
    // Forty halvings of at most a day leave an error far below a second. hi is the end kept at or
    // past need.
    for (int i = 0; i < 40; ++i) {
        double mid = 0.5 * (lo + hi);
        (g(mid) < 0 ? lo : hi) = mid;
    }
    x = hi - f;
    return true;
}

} // namespace

bool days_until(const Outlook &o, double t, double need, double need_var, double &days, double &low, double &high)
{
    if (!o.known || o.mean.empty())
        return false;
    // A time before the outlook's start is counted from its start.
    double f = std::max(t / 86400 - static_cast<double>(o.from), 0.0);
    if (need <= 0) {
        days = low = high = 0;
        return true;
    }
    // Without a middle date there is no answer, and low and high are not set.
    if (!reach(o, f, need, 0, 0, days))
        return false;
    if (!reach(o, f, need, need_var, 1, low))
        low = 0;
    // Use at its least may not reach need within the outlook; the late date is then infinite,
    // which callers must be ready to print.
    if (!reach(o, f, need, need_var, -1, high))
        high = std::numeric_limits<double>::infinity();
    return true;
}

bool week_rate(const Outlook &o, double t, double &rate, double &low, double &high)
{
    if (!o.known || o.mean.empty())
        return false;
    double f = std::max(t / 86400 - static_cast<double>(o.from), 0.0);
    double s0, v0, s7, v7;
    at(o, f, s0, v0);
    // at() holds the last total beyond its end, so the outlook has to reach f + 7; outlook_of()
    // goes on for at least nine days to leave room for this.
    at(o, f + 7, s7, v7);
    double sum = s7 - s0, sd = std::sqrt(std::max(v7 - v0, 0.0));
    rate = sum / 7;
    // Use cannot be negative, so the low rate stops at zero.
    low = std::max(sum - o.z * sd, 0.0) / 7;
    high = (sum + o.z * sd) / 7;
    return true;
}

const char *model_name(Model::Kind k)
{
    switch (k) {
    case Model::weather:
        return "degree days";
    case Model::recent:
        return "recent days";
    case Model::learning:
        break;
    }
    return "learning";
}

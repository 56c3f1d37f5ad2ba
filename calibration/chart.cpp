/*
 * Makes the tables that give a tank's fill at even steps of stick reading or of volume, and the
 * evenly spaced points of a plot. A step is kept as decimal digits and an exponent, so that
 * step_at can round each multiple once from the decimal, without the error that adding up a double
 * would gather. step_refusal parses a typed step and checks its row count; the step it fills in
 * then goes to the chart functions, which end on a row for the full tank.
 */
#include "chart.h"

#include "exact.h"
#include "stick.h"

#include <algorithm>

#include <cmath>
#include <cstdlib>

bool step_of(const std::string &text, Step &step)
{
    size_t p = 0, n = text.size();
    if (p < n && text[p] == '+')
        ++p;
    std::string digits;
    int exponent = 0;
    bool point = false, any = false;
    for (; p < n && text[p] != 'e' && text[p] != 'E'; ++p) {
        char c = text[p];
        if (c == '.' && !point) {
            point = true;
        } else if (c >= '0' && c <= '9') {
            any = true;
            // Leading zeros are left out of the digits but still move the exponent after the
            // point: 0.05 gives "5" and -2, while 2.50 keeps its last zero as "250" and -2.
            if (!digits.empty() || c != '0')
                digits += c;
            if (point)
                --exponent;
        } else {
            return false;
        }
    }
    if (!any)
        return false;
    if (p < n) {
        std::string e = text.substr(p + 1);
        char *end = nullptr;
        long x = e.empty() ? 0 : strtol(e.c_str(), &end, 10);
        // The character check refuses the leading space strtol would skip, and the bounds keep the
        // sum within an int.
        if (e.empty() || *end != '\0' || e.find_first_not_of("+-0123456789") != std::string::npos ||
            x > 100000 || x < -100000)
            return false;
        exponent += static_cast<int>(x);
    }
    if (digits.empty())
        return false;   // zero
    double whole = 0;
    for (char c : digits)
        whole = whole < 1e15 ? whole * 10 + (c - '0') : 0;
    // A whole of 0 marks more than 15 digits, which sends step_at down its text path.
    step = Step{digits, exponent, digits.size() <= 15 ? whole : 0};
    return true;
}

// digits × k, in decimal, k ≥ 0.
static std::string times(const std::string &digits, long k)
{
    std::string r;
    unsigned long long carry = 0;
    for (size_t i = digits.size(); i-- > 0;) {
        // Long multiplication from the last digit: "25" × 12 gives 60, writes 0 and carries 6,
        // then 24 + 6 = 30 writes 0 and carries 3, for "300".
        carry += static_cast<unsigned long long>(digits[i] - '0') * static_cast<unsigned long long>(k);
        r.insert(r.begin(), static_cast<char>('0' + carry % 10));
        carry /= 10;
    }
    for (; carry; carry /= 10)
        r.insert(r.begin(), static_cast<char>('0' + carry % 10));
    return r;
}

// The powers of ten a double holds exactly.
static const double exact_tens[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                      1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

double step_at(const Step &step, long k)
{
    if (k == 0)
        return 0;
    // Where digits × k and the power of ten are both exact, one
    // multiplication or division rounds once, to the nearest double: what
    // strtod gives of the decimal (Clinger's fast path).
    double n = step.whole * static_cast<double>(k);
    // Below 2^53 the product is an exact integer. Step 0.1 at k = 3 gives 3 / 10 = 0.3, where 3 ×
    // 0.1 in doubles would be slightly more.
    if (step.whole > 0 && n < 9007199254740992.0 && step.exponent >= -22 && step.exponent <= 22)
        return step.exponent < 0 ? n / exact_tens[-step.exponent] : n * exact_tens[step.exponent];
    std::string s = times(step.digits, k) + "e" + std::to_string(step.exponent);
    return strtod(s.c_str(), nullptr);
}

// Whether the k-th multiple gets a row of its own.
static bool below(double depth, const Step &step, double unit, long k)
{
    double h = step_at(step, k);
    // A multiple within a millionth of a step of the top gets no row, as it would repeat the final
    // one.
    return h < depth && !(depth - h <= unit * 0.000001);
}

long chart_size(double span, const Step &step)
{
    double unit = step_at(step, 1);
    double guess = std::floor(span / unit);
    // The negated test also catches NaN and infinity, before the cast to long.
    if (!(guess < 1e15))
        return -1;
    long k = static_cast<long>(guess) + 1;
    // The division may round either way, so the guess is corrected down and then up. Span 100 with
    // step 30 gives k = 4 (0, 30, 60, 90), and the row for the span itself makes 5.
    while (k > 0 && !below(span, step, unit, k - 1))
        --k;
    while (below(span, step, unit, k))
        ++k;
    return k + 1;
}

std::string step_refusal(double span, const std::string &typed, Step &step)
{
    double v = 0;
    if (std::string why = read_plain(typed, v); !why.empty())
        return why;
    if (!(v > 0) || !step_of(typed, step))
        return "must be greater than 0, not " + shown(typed);
    if (step.digits.size() > step_digits)
        return "more than " + std::to_string(step_digits) + " significant digits";
    long rows = chart_size(span, step);
    if (rows < 0 || rows > chart_most)
        return shown(typed) + " gives more than " + std::to_string(chart_most) + " rows";
    return "";
}

int step_decimals(const Step &step)
{
    int d = -step.exponent;
    // Between 2 and 20 places: a step of 0.5 shows 2, and 0.125 shows 3.
    return d < 2 ? 2 : d > 20 ? 20 : d;
}

std::vector<Point> chart(const Tank &t, const Step &step, double offset)
{
    std::vector<Point> points;
    // The offset is the level at which the stick reads 0. With depth 100, an offset of 5 gives
    // readings up to 95; an offset of -5 gives readings up to 105, the first 5 of them at level 0.
    double span = offset != 0 ? t.depth - offset : t.depth;
    long n = chart_size(span, step);
    if (n < 0)
        return points;
    Kept kept = kept_for(t);
    points.reserve(static_cast<size_t>(n));
    for (long k = 0; k + 1 < n; ++k) {
        double r = step_at(step, k);
        double level = offset > 0 ? r + offset : offset < 0 ? std::max(r + offset, 0.0) : r;
        points.push_back({r, fill_fraction(t, level, &kept)});
    }
    // The last row takes the full depth directly, free of rounding from adding the offset back.
    points.push_back({span, fill_fraction(t, t.depth, &kept)});
    return points;
}

long volume_chart_size(const Tank &t, double unit)
{
    // Counts the final full row too: a top of 1 with unit 0.3 gives 4 rows, at 0.3, 0.6, 0.9 and
    // 1.
    double n = std::ceil(fill_fraction(t, t.depth) / unit);
    return n <= static_cast<double>(chart_most) ? static_cast<long>(std::max(n, 1.0)) : -1;
}

std::vector<Point> volume_chart(const Tank &t, const Step &step, double per_fraction, double offset)
{
    std::vector<Point> points;
    Solver s = solver_for(t);
    double span = offset != 0 ? t.depth - offset : t.depth;
    double top = fill_fraction(t, t.depth, &s.kept);
    for (long k = 1;; ++k) {
        // With 2000 litres to the whole fraction, a step of 100 litres is 0.05.
        double f = step_at(step, k) / per_fraction;
        // Stops one short of chart_most to leave room for the full row added after the loop.
        if (!(f < top) || points.size() + 1 >= static_cast<size_t>(chart_most))
            break;
        double h = stick_fine(s, 0, t.depth, f, 0);
        // Turns the level back into a stick reading, the reverse of chart; levels below the
        // stick's zero read 0.
        double r = offset > 0 ? std::max(h - offset, 0.0) : offset < 0 ? h - offset : h;
        points.push_back({r, f});
    }
    points.push_back({span, top});
    return points;
}

std::vector<Point> plot(const Tank &t, int n)
{
    std::vector<Point> points;
    Kept kept = kept_for(t);
    for (int k = 0; k <= n; ++k) {
        // The last point is the depth itself, not a rounded product, and this also avoids dividing
        // by 0 when n is 0.
        double h = k == n ? t.depth : t.depth * k / n;
        points.push_back({h, fill_fraction(t, h, &kept)});
    }
    return points;
}

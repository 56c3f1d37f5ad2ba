// A delivery checked, and the daily reconciliation. The stick's volume is
// the product's (the water off); the book is the opening (yesterday's
// stick volume) plus what was delivered less what was sold; the day's
// over or short is the stick's volume less the book, summed over the
// period and held against its allowance: by default the US federal rule
// for underground tanks (40 CFR 280.43(a)), a month's flow-through (what
// was sold) times 1 % plus 130 US gallons.
#include "books.h"

#include "csv.h"
#include "dates.h"
#include "exact.h"
#include "trend.h"
#include "typed.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace {

const Books_unit litres_unit = {"litres", "L", 1};
// Made when asked: its litres come from the length units' table.
Books_unit gallons_unit() { return {"US gallons", "gal", gallon_litres()}; }

// A volume in cubic units of the lengths, in the books' unit.
double in_books(const Request &r, const Books_unit &u, double cubic) { return cubic * r.volumes.unit->litres / u.litres; }

// The product's volume at a reading, the water's at its own, in the
// books' unit; with the product's correction where one is asked.
double product_at(const Request &r, const Books_unit &u, double reading)
{
    return in_books(r, u, fill_row(r, reading).volume);
}

// A number in the books' unit, as typed: plain, or ending in L or gal.
std::string volume_typed(const std::string &text, const Books_unit &u, double &v)
{
    std::string number;
    Volume_unit given = volume_suffix(text, number);
    double per = given == Volume_unit::none ? 1 : litres_in(given) / u.litres;
    std::string why = read_plain(number, v);
    v *= per;
    return why;
}

struct Allowance {
    double percent = 1, constant = 0;   // of the flow-through, and in the books' unit
    int days = 0;                       // a period of so many days; 0: a calendar month
    std::string words;
};

std::string rule_of(const std::string &typed, const Books_unit &u, Allowance &rule)
{
    std::string t = lowered(typed.empty() ? "federal" : typed);
    if (t == "federal") {
        rule.percent = 1;
        rule.constant = 130 * gallons_unit().litres / u.litres;
        rule.words = "federal: 1% of the flow-through + 130 US gallons a month";
        return "";
    }
    double p = 0, c = 0;
    int n = 0, used = 0;
    if (std::sscanf(t.c_str(), "%lf%%%n", &p, &used) != 1 || used == 0 || !(p >= 0 && p <= 100))
        return "must be federal or P%[+C][/PERIOD] (0.75%/10d, 1%, 0.5%/month), not " + shown(typed);
    std::string rest = t.substr(static_cast<size_t>(used));
    if (!rest.empty() && rest[0] == '+') {
        int more = 0;
        if (std::sscanf(rest.c_str(), "+%lf%n", &c, &more) != 1 || !(c >= 0 && std::isfinite(c)))
            return "the constant after '+' must be a volume, not " + shown(typed);
        rest = rest.substr(static_cast<size_t>(more));
    }
    int days = 0;
    if (rest == "" || rest == "/month")
        days = 0;
    else if (std::sscanf(rest.c_str(), "/%dd%n", &days, &n) == 1 && n == static_cast<int>(rest.size()) && days > 0)
        ;
    else
        return "the period must be /month or /Nd (days), not " + shown(rest);
    rule.percent = p;
    rule.constant = c;
    rule.days = days;
    rule.words = shortest(p) + "% of the flow-through" + (c > 0 ? " + " + shortest(c) + " " + u.name : "") +
                 (days ? " in " + std::to_string(days) + " days" : " a month");
    return "";
}

Refusal at_line(const std::string &name, long line, const std::string &column, const std::string &why)
{
    return refused_at(name, line, column, why);
}

// The correction at a temperature as typed, by the request's product.
std::string correction_at(const Asked &a, const Request &r, const std::string &temperature, double &ctl)
{
    Asked at = a;
    at.temperature = temperature;
    at.water.clear();
    Request with = r;
    Refusals no;
    judge_product(at, with, no);
    if (!no.empty())
        return no[0].why;
    ctl = with.product.ctl;
    return "";
}

} // namespace

Refusal books_unit(const Asked &a, const Request &r, Books_unit &u)
{
    if (!r.volumes.unit)
        return refused(Opt::unit, "the books need the unit of the lengths: give " + named(Opt::unit));
    if (!(r.volumes.capacity > 0))
        return refused(Opt::length, "the tank has no volume: give its length along the axis");
    std::string v = lowered(a.volumes);
    if (v.empty())
        u = r.volumes.unit->cubic_inches > 0 ? gallons_unit() : litres_unit;
    else if (v == "l" || v == "litres")
        u = litres_unit;
    else if (v == "gal" || v == "gallons")
        u = gallons_unit();
    else
        return refused(Opt::volumes, "must be L or gal, not " + shown(a.volumes));
    return {};
}

Refusal delivery_of(const Asked &a, const Request &r, Delivery &d)
{
    if (Refusal bad = books_unit(a, r, d.unit))
        return bad;
    for (Opt o : {Opt::before, Opt::after})
        if ((a.*option(o).field).empty())
            return refused(o, "the dip " + std::string(o == Opt::before ? "before" : "after") + " the delivery is needed");
    if (Refusal bad = reading_in(r, a.before, "", d.before))
        return refused(Opt::before, bad.why);
    if (Refusal bad = reading_in(r, a.after, "", d.after))
        return refused(Opt::after, bad.why);
    d.at_before = product_at(r, d.unit, d.before);
    d.at_after = product_at(r, d.unit, d.after);
    d.delivered = d.at_after - d.at_before;
    d.net = r.product.corrected;
    d.delivered_net = d.delivered * r.product.ctl;
    d.ticketed = !a.ticket.empty();
    d.ticket = d.difference = d.percent = 0;
    if (d.ticketed) {
        if (std::string why = volume_typed(a.ticket, d.unit, d.ticket); !why.empty())
            return refused(Opt::ticket, why);
        if (!(d.ticket > 0))
            return refused(Opt::ticket, "must be more than 0, not " + shown(a.ticket));
        d.difference = (d.net ? d.delivered_net : d.delivered) - d.ticket;
        d.percent = d.difference / d.ticket * 100;
    }
    return {};
}

namespace {

// The most the water on the stick may rise and still be the stick's own
// scatter: the ledger's reading mark (the finest mark of all, a tenth of a
// millimetre, where its readings are finer than any).
double water_rise_most(const Ledger &l, const Request &r)
{
    double mark = reading_mark(l, r);
    double finest = 0.1 / (r.volumes.unit ? r.volumes.unit->millimetres : 1);
    return (mark > 0 ? mark : finest) * (1 + 1e-9);
}

// A spreadsheet's ledger as the books read it: its own headers for the
// columns read, the headers left unread (each in any case), how its dates
// are written, and the separator of its thousands (0: none).
struct Sheet {
    std::vector<std::pair<std::string, std::string>> mapped;   // a header, and the column it is
    std::vector<std::string> ignored;
    std::string date_format = date_formats[0];
    char thousands = 0;
};

// A list of an option's items, split at commas outside double quotes; an
// item's quotes are taken off ("" inside for a quote).
bool items_of(const std::string &text, std::vector<std::string> &items)
{
    std::string item;
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '"' && quoted && i + 1 < text.size() && text[i + 1] == '"') {
            item += '"';
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (c == ',' && !quoted) {
            items.push_back(item);
            item.clear();
        } else {
            item += c;
        }
    }
    items.push_back(item);
    return !quoted;
}

Refusal sheet_of(const Asked &a, const std::vector<std::string> &known, Sheet &sheet)
{
    std::vector<std::string> items;
    if (!a.columns.empty()) {
        if (!items_of(a.columns, items))
            return refused(Opt::columns, "a quote is not closed");
        for (const std::string &item : items) {
            size_t eq = item.find('=');
            std::string column = lowered(item.substr(0, eq)), header = eq == std::string::npos ? "" : item.substr(eq + 1);
            if (eq == std::string::npos || header.empty())
                return refused(Opt::columns, "each is a column and its header (date=Date), not '" + shown(item) + "'");
            if (std::find(known.begin(), known.end(), column) == known.end())
                return refused(Opt::columns, "'" + shown(column) + "' is not a column a ledger is read by (" + either(known) + ")");
            for (const auto &[h, c] : sheet.mapped)
                if (c == column || h == lowered(header))
                    return refused(Opt::columns, "'" + shown(c == column ? column : header) + "' is mapped twice");
            sheet.mapped.push_back({lowered(header), column});
        }
    }
    if (!a.ignore.empty()) {
        items.clear();
        if (!items_of(a.ignore, items))
            return refused(Opt::ignore, "a quote is not closed");
        for (const std::string &item : items)
            sheet.ignored.push_back(lowered(item));
    }
    if (!a.date_format.empty()) {
        if (!date_format_known(a.date_format))
            return refused(Opt::date_format, "must be " + either(std::vector<std::string>(date_formats, date_formats + 4)) +
                                                 ", not " + shown(a.date_format));
        sheet.date_format = a.date_format;
    }
    if (!a.thousands.empty()) {
        const std::string &t = a.thousands;
        if (t != "," && t != " " && t != "'")
            return refused(Opt::thousands, "must be a comma, a space or an apostrophe, not '" + shown(t) + "'");
        sheet.thousands = t[0];
    }
    return {};
}

// A date format as a person reads it: %m/%d/%Y is MM/DD/YYYY.
std::string date_words(const std::string &format)
{
    std::string out;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size()) {
            char c = format[++i];
            out += c == 'Y' ? "YYYY" : c == 'm' ? "MM" : "DD";
        } else {
            out += format[i];
        }
    }
    return out;
}

// A volume with its thousands separated by sep, as a plain number's text:
// the digits grouped in threes before the point; false where they are not.
bool without_thousands(const std::string &text, char sep, std::string &plain)
{
    plain = text;
    if (!sep || text.find(sep) == std::string::npos)
        return true;
    size_t from = text[0] == '-' || text[0] == '+' ? 1 : 0, point = text.find('.');
    size_t end = point == std::string::npos ? text.size() : point;
    std::string whole = text.substr(from, end - from);
    // From the point back: three digits, a separator, ... and one to three
    // digits first.
    size_t run = 0;
    for (size_t i = whole.size(); i-- > 0;) {
        if (whole[i] == sep) {
            if (run != 3)
                return false;
            run = 0;
        } else if (whole[i] >= '0' && whole[i] <= '9') {
            ++run;
        } else {
            return false;
        }
    }
    if (run == 0 || run > 3)
        return false;
    plain.clear();
    for (char c : text)
        if (c != sep)
            plain += c;
    return true;
}

} // namespace

Refusal ledger_of(const std::string &csv, const std::string &name, const Asked &a, const Request &r, Ledger &l)
{
    if (Refusal bad = books_unit(a, r, l.unit))
        return bad;
    Allowance rule;
    if (std::string why = rule_of(a.rule, l.unit, rule); !why.empty())
        return refused(Opt::rule, why);
    l.rule = rule.words;
    double limit = 0.0254 * 1000 / r.volumes.unit->millimetres;   // an inch in the lengths' unit
    if (!a.water_limit.empty()) {
        if (Refusal bad = reading_in(r, a.water_limit, "", limit))
            return refused(Opt::water_limit, bad.why);
    }
    bool net = product_given(a);
    // The product's options judged once, at the base temperature: what is
    // wrong with them is theirs, not a day's.
    if (net) {
        Asked at = a;
        at.temperature = "15C";
        at.water.clear();
        Request with = r;
        Refusals no;
        judge_product(at, with, no);
        if (!no.empty() && no[0].opt() != Opt::temperature)
            return no[0];
    }
    double capacity = in_books(r, l.unit, r.volumes.capacity);
    l.capacity = capacity;
    l.water_limit = limit;
    Csv_table t;
    if (Refusal bad = csv_table(csv, name, t))
        return bad;
    const std::vector<std::string> known = {"date",  "stick",       "delivered",         "sold",
                                            "water", "temperature", "ticket_temperature", "recalibrated"};
    std::vector<std::string> needed = {"date", "stick", "delivered", "sold"};
    if (net)   // net volumes need each day's temperature
        needed.push_back("temperature");
    Sheet sheet;
    if (Refusal bad = sheet_of(a, known, sheet))
        return bad;
    for (std::string &header : t.names)   // a spreadsheet's own headers as the columns they are
        for (const auto &[h, column] : sheet.mapped)
            if (lowered(header) == h)
                header = column;
    std::vector<int> at;
    if (Refusal bad = csv_columns(t, name, known, needed, at, sheet.ignored,
                                  "not a column dipstick reads: " + either(known) + "; map it with " + named(Opt::columns) +
                                      " or leave it with " + named(Opt::ignore)))
        return bad;
    std::vector<Ledger_row> rows;
    for (size_t k = 0; k < t.rows.size(); ++k) {
        const std::vector<std::string> &f = t.rows[k];
        long n = t.lines[k];
        auto field = [&](const char *col) {
            int i = at[static_cast<size_t>(std::find(known.begin(), known.end(), col) - known.begin())];
            return i >= 0 ? f[static_cast<size_t>(i)] : std::string();
        };
        Ledger_row row{};
        std::string written = field("date");
        if (!date_as(written, sheet.date_format, row.date) || !day_of(row.date, row.day))
            return at_line(name, n, "date", "'" + shown(written) + "' is no date (" + date_words(sheet.date_format) +
                                                ", from 1900 on)");
        if (!rows.empty() && row.day <= rows.back().day)
            return at_line(name, n, "date", row.date + " is not after " + rows.back().date);
        std::string mark = lowered(field("recalibrated"));
        row.recalibrated = !mark.empty() && mark != "0" && mark != "no" && mark != "false";
        if (row.recalibrated)
            l.recalibrations.push_back(row.day);
        if (Refusal bad = reading_in(r, field("stick"), "", row.stick))
            return at_line(name, n, "stick", bad.why);
        if (!field("water").empty()) {
            if (Refusal bad = reading_in(r, field("water"), "", row.water))
                return at_line(name, n, "water", bad.why);
            if (row.water > row.stick)
                return at_line(name, n, "water", "above the stick's reading");
        }
        for (const char *col : {"delivered", "sold"}) {
            double v = 0;
            std::string typed = field(col), text;
            if (!without_thousands(typed, sheet.thousands, text))
                return at_line(name, n, col, "'" + shown(typed) + "' is not a number with its thousands separated by '" +
                                                 std::string(1, sheet.thousands) + "'");
            if (!text.empty()) {
                if (std::string why = read_plain(text, v); !why.empty())
                    return at_line(name, n, col, why);
                if (v < 0)
                    return at_line(name, n, col, "must not be negative, not " + shown(text));
            }
            (col[0] == 'd' ? row.delivered : row.sold) = v;
        }
        // A day's delivery is at most what the tank holds, its sales at most
        // that and the delivery: more is a slip of the pen.
        if (capacity > 0 && row.delivered > capacity)
            return at_line(name, n, "delivered", "more than the tank holds, " + shortest(capacity) + " " + l.unit.name);
        if (capacity > 0 && row.sold > capacity + row.delivered)
            return at_line(name, n, "sold", "more than the tank holds and was delivered, " + shortest(capacity + row.delivered) +
                                                " " + l.unit.name);
        if (!rows.empty() && row.day > rows.back().day + 1)
            row.flags = std::to_string(row.day - rows.back().day - 1) + " days missing before it";
        row.water_volume = row.water > 0 ? product_at(r, l.unit, row.water) : 0;
        row.volume = product_at(r, l.unit, row.stick) - row.water_volume;
        if (net) {
            double ctl = 1, at_ticket = 1;
            if (std::string why = correction_at(a, r, field("temperature"), ctl); !why.empty())
                return at_line(name, n, "temperature", why);
            at_ticket = ctl;
            if (!field("ticket_temperature").empty())
                if (std::string why = correction_at(a, r, field("ticket_temperature"), at_ticket); !why.empty())
                    return at_line(name, n, "ticket_temperature", why);
            row.volume *= ctl;
            row.water_volume *= ctl;
            row.delivered *= at_ticket;
        }
        if (row.water > limit)
            row.flags += std::string(row.flags.empty() ? "" : "; ") + "water above " + shortest(limit);
        if (!rows.empty() && row.water_volume > rows.back().water_volume && row.water > 0)
            row.flags += std::string(row.flags.empty() ? "" : "; ") + "water rising";
        rows.push_back(row);
    }
    if (rows.size() < 2)
        return refused_file(name + ": a ledger needs its opening day and at least one more");
    if (!a.recalibrated.empty()) {
        std::vector<std::string> days;
        items_of(a.recalibrated, days);
        for (const std::string &typed : days) {
            std::string iso;
            long day = 0;
            if (!date_as(typed, sheet.date_format, iso) || !day_of(iso, day))
                return refused(Opt::recalibrated, "'" + shown(typed) + "' is no date (" + date_words(sheet.date_format) + ")");
            l.recalibrations.push_back(day);
        }
        std::sort(l.recalibrations.begin(), l.recalibrations.end());
    }
    // The worksheet, period by period: calendar months, or runs of days
    // from the first day after the opening.
    rows[0].first = true;
    long first = rows[1].day;
    auto period_of = [&](const Ledger_row &row) -> long {
        if (rule.days)
            return (row.day - first) / rule.days;
        int y, m, d;
        std::sscanf(row.date.c_str(), "%d-%d-%d", &y, &m, &d);
        return y * 12L + m;
    };
    long current = -1;
    Period p{};
    bool failed_before = false;
    auto close = [&] {
        p.allowance = p.flow_through * rule.percent / 100 + rule.constant;
        p.within = std::fabs(p.cumulative) <= p.allowance;
        p.pass = p.within;
        p.repeated = !p.pass && failed_before;
        failed_before = !p.pass;
        l.periods.push_back(p);
    };
    for (size_t k = 1; k < rows.size(); ++k) {
        Ledger_row &row = rows[k];
        long at_period = period_of(row);
        if (at_period != current) {
            if (current != -1)
                close();
            current = at_period;
            p = Period{};
            p.start = p.end = row.date;
            if (!rule.days)
                p.month = row.date.substr(0, 7);
        }
        row.opening = rows[k - 1].volume;
        row.book = row.opening + row.delivered - row.sold;
        row.over_short = row.volume - row.book;
        p.cumulative += row.over_short;
        row.cumulative = p.cumulative;
        p.flow_through += row.sold;
        p.end = row.date;
    }
    close();
    l.rows = rows;
    // Water entering: the water on the stick risen within a period beyond
    // the stick's resolution (above its lowest since the period opened)
    // fails it, whatever its over or short.
    double rise = water_rise_most(l, r);
    current = -1;
    size_t in = 0;   // the period the row is in
    double low = 0;
    for (size_t k = 1; k < l.rows.size(); ++k) {
        long now = period_of(l.rows[k]);
        if (now != current) {
            in += current != -1;
            current = now;
            low = l.rows[k - 1].water;
        }
        if (l.rows[k].water - low > rise)
            l.periods[in].water_entering = true;
        low = std::fmin(low, l.rows[k].water);
    }
    failed_before = false;
    for (Period &q : l.periods) {
        q.pass = q.pass && !q.water_entering;
        q.repeated = !q.pass && failed_before;
        failed_before = !q.pass;
    }
    return {};
}

namespace {

// The meters' error as asked: a tolerance (P%), free, or a known factor;
// a tolerance of 0.5 % unless asked.
Refusal meters_of(const Asked &a, Leak &k)
{
    k.tolerance = 0.005;
    if (!a.meter_factor.empty()) {
        if (std::string why = read_plain(a.meter_factor, k.factor); !why.empty())
            return refused(Opt::meter_factor, why);
        if (!(k.factor >= 0.9 && k.factor <= 1.1))
            return refused(Opt::meter_factor, "must lie between 0.9 and 1.1, not " + shown(a.meter_factor));
        k.tolerance = 0;
        return {};
    }
    if (a.meter_tolerance.empty())
        return {};
    if (lowered(a.meter_tolerance) == "free") {
        k.tolerance = 0;
        return {};
    }
    std::string text = a.meter_tolerance;
    if (!text.empty() && text.back() == '%')
        text.pop_back();
    double p = 0;
    if (!read_plain(text, p).empty() || !(p > 0 && p <= 10))
        return refused(Opt::meter_tolerance, "a share from 0 to 10% (0.5%), or free, not " + shown(a.meter_tolerance));
    k.tolerance = p / 100;
    return {};
}

// Why the days could not decide, and what would.
std::string undecided(const Leak &k, double correlation, const std::string &unit)
{
    char s[400];
    if (k.tolerance == 0 && k.factor == 0 && std::fabs(correlation) > 0.9)
        std::snprintf(s, sizeof s,
                      "the meters' error and a leak move these days alike (their estimates' correlation %.2f): give the "
                      "tolerance the meters are held within (%s 0.5%%), or more days of sales that vary",
                      correlation, flag_of(option(Opt::meter_tolerance)).c_str());
    else if (k.days < 20)
        std::snprintf(s, sizeof s, "%d days without a delivery are too few: a month of them would decide a leak of %.4f %s",
                      k.days, k.detect, unit.c_str());
    else
        std::snprintf(s, sizeof s,
                      "they scatter too much; more days, readings to a finer mark, or meters held to a tighter "
                      "tolerance would decide it");
    return s;
}

} // namespace

namespace {

// What a station's other months say of its meters: their share and its
// standard deviation, for one month's prior.
struct Known_meters {
    double mean, sd;
};

// The runs' least squares of y on these columns, and on the chart's own
// error too where the days show it (its coefficient beyond its own error,
// two-sided at 0.95): a term the days do not support only widens the
// others' errors. A surface that does not change (a box, a straight wall)
// has none to tell from the runs' levels at all. False when the columns
// cannot be told apart.
bool charted_trend(const Runs &runs, const std::vector<std::vector<double>> &columns, const std::vector<double> &y,
                   double floor, Trend &t)
{
    std::vector<std::vector<double>> charted = columns;
    charted.push_back(runs.area);
    bool chart = trend_scattered(runs, charted, y, t);
    if (chart) {
        size_t at = charted.size() - 1, m = t.coef.size();
        double se = std::sqrt(std::fmax(t.s2, floor) * t.covariance[at * m + at]);
        chart = std::fabs(t.coef[at]) >= t975(t.dof) * se;
    }
    return chart || trend_scattered(runs, columns, y, t) || trend_scattered(runs, charted, y, t);
}

// The stock at the stick plus what the meters recorded since each run
// began (times a known factor).
std::vector<double> stock_and_sold(const Ledger &l, const Runs &runs, double factor)
{
    std::vector<double> y;
    for (size_t i = 0; i < l.rows.size(); ++i)
        y.push_back(l.rows[i].volume + factor * runs.sold[i]);
    return y;
}

// The meters' share a month's days show with no leak, and its variance;
// false where they cannot show it.
bool meters_alone(const Ledger &l, const Request &r, double &share, double &variance)
{
    Runs runs = runs_of(l, r);
    if (l.rows.size() < static_cast<size_t>(runs.count) + 6)
        return false;
    double mark = reading_mark(l, r), floor = mark * mark / 12;
    Trend t;
    if (!charted_trend(runs, {runs.sold}, stock_and_sold(l, runs, 1), floor, t))
        return false;
    share = t.coef[0];
    variance = std::fmax(t.s2, floor) * t.covariance[0];
    return std::isfinite(share) && variance > 0;
}

// The leak test of leak_of, the meters' error known from the station's
// other months where given.
Refusal leak_judged(const Ledger &l, const Asked &a, const Request &r, const Known_meters *known, Leak &k)
{
    k.unit = l.unit;
    k.fitted = r.fitted;
    k.detect = 0.2 * gallons_unit().litres / l.unit.litres;
    if (!a.detect.empty()) {
        if (std::string why = read_plain(a.detect, k.detect); !why.empty())
            return refused(Opt::detect, why);
        if (!(k.detect > 0))
            return refused(Opt::detect, "must be more than 0, not " + shown(a.detect));
    }
    k.threshold = 0.5 * k.detect;
    if (Refusal bad = meters_of(a, k))
        return bad;
    // Within each run from a delivery: the stock at the stick plus what
    // was sold since = the run's level − rate × hours + meter × sold +
    // zero × area, the last the chart's own error where the stick's zero
    // (or a tilt read as level) is off, which grows with the surface. A
    // known factor takes the sales as what left the tank, and no meter
    // term.
    Runs runs = runs_of(l, r);
    double factor = k.factor > 0 ? k.factor : 1;
    std::vector<double> y = stock_and_sold(l, runs, factor), back;
    for (size_t i = 0; i < l.rows.size(); ++i)
        back.push_back(-runs.hours[i]);
    size_t n = l.rows.size() - static_cast<size_t>(runs.count);
    k.days = static_cast<int>(n);
    if (n < 6)
        return refused_file("the ledger has " + std::to_string(n) + " days without a delivery: a leak rate needs at least 6");
    // The stick's readings are no better than their marks: a rounding of
    // half a mark either way, uniform, at the least.
    double mark = reading_mark(l, r), floor = mark * mark / 12;
    std::vector<std::vector<double>> columns = {back};
    if (k.factor == 0)
        columns.push_back(runs.sold);
    Trend t;
    if (!charted_trend(runs, columns, y, floor, t))
        return refused_file("the days' sales do not vary enough to tell a leak from a meter's error");
    if (known)   // as the station's other months show them
        with_prior(t, 1, known->mean, known->sd, floor);
    else if (k.tolerance > 0)   // held within it at two standard deviations
        with_prior(t, 1, 0, 0.5 * k.tolerance, floor);
    double s2 = std::fmax(t.s2, floor);
    size_t c = t.coef.size();
    k.rate = t.coef[0];
    k.meter = k.factor == 0 ? t.coef[1] : 0;
    k.standard_error = std::sqrt(s2 * t.covariance[0]);
    k.meter_error = k.factor == 0 ? std::sqrt(s2 * t.covariance[c + 1]) : 0;
    double correlation = k.factor == 0 ? t.covariance[1] / std::sqrt(t.covariance[0] * t.covariance[c + 1]) : 0;
    // One-sided at 0.95, by Student's t for the variance estimated.
    k.detectable = k.threshold + t95(t.dof) * k.standard_error;
    // Where the days cannot show the rate to detect, a rate past the
    // threshold fails only where it is a loss beyond its own error (one
    // sided, 0.95): else a third of tight months of a large tank with its
    // meters free would fail.
    bool shown = k.detectable <= k.detect, lost = k.rate - (k.detectable - k.threshold) > 0;
    k.verdict = k.rate >= k.threshold && (shown || lost) ? Verdict::fail : shown ? Verdict::pass : Verdict::inconclusive;
    if (k.verdict == Verdict::inconclusive)
        k.reason = undecided(k, correlation, std::string(k.unit.name) + " an hour");
    // Water entering fails the tank whatever the product's rate: the water
    // on the stick risen beyond its resolution above its lowest before.
    double rise = water_rise_most(l, r), low = l.rows[0].water, most = 0;
    for (const Ledger_row &w : l.rows) {
        most = std::fmax(most, w.water - low);
        low = std::fmin(low, w.water);
    }
    if (most > rise) {
        k.verdict = Verdict::fail;
        k.water_entering = true;
        k.reason = "water entering: the water on the stick rose " + shortest(most) + ", beyond the stick's resolution";
    }
    return {};
}

} // namespace

Refusal leak_of(const Ledger &l, const Asked &a, const Request &r, Leak &k)
{
    return leak_judged(l, a, r, nullptr, k);
}

Leak untested(const Books_unit &unit, const std::string &why)
{
    Leak k{};
    k.unit = unit;
    k.verdict = Verdict::inconclusive;
    k.reason = why;
    k.days = 0;
    k.rate = k.standard_error = k.detectable = NAN;
    return k;
}

Refusal leaks_by_month(const Ledger &l, const Asked &a, const Request &r, Leak &whole, std::vector<Month_leak> &months)
{
    if (lowered(a.by) != "month")
        return refused(Opt::by, "must be month, not " + shown(a.by));
    Asked each = a;
    each.by.clear();
    if (Refusal bad = leak_of(l, each, r, whole))
        return bad;
    // The calendar months, each opening with the day before it, and the
    // meters' calibration each is of: those since the last recalibration
    // up to its end.
    std::vector<Ledger> parts;
    std::vector<size_t> calibration;
    months.clear();
    for (size_t i = 1; i < l.rows.size();) {
        std::string month = l.rows[i].date.substr(0, 7);
        Ledger in{l.unit, l.rule, {l.rows[i - 1]}, {}, {}, l.capacity, l.water_limit};
        for (; i < l.rows.size() && l.rows[i].date.compare(0, 7, month) == 0; ++i)
            in.rows.push_back(l.rows[i]);
        calibration.push_back(static_cast<size_t>(
            std::upper_bound(l.recalibrations.begin(), l.recalibrations.end(), in.rows.back().day) - l.recalibrations.begin()));
        parts.push_back(in);
        months.push_back(Month_leak{month, Leak{}});
    }
    // A station's meters stay as they are from month to month, and a leak
    // begins: each month is judged with its meters as the other months
    // show them with no leak (their shares pooled by their precision, the
    // pooled error widened where they scatter more than their own errors
    // say), held within their tolerance: a history whose meters would lie
    // beyond it shows the excess as a leak. Only months of the same
    // calibration are pooled. A known factor is known alike for every
    // month.
    std::vector<double> share(parts.size(), 0), variance(parts.size(), 0);
    bool history = whole.factor == 0;
    for (size_t j = 0; history && j < parts.size(); ++j)
        if (!meters_alone(parts[j], r, share[j], variance[j]))
            variance[j] = 0;
    for (size_t k = 0; k < parts.size(); ++k) {
        double weight = 0, sum = 0, spread = 0;
        int others = 0;
        for (size_t j = 0; j < parts.size(); ++j)
            if (j != k && variance[j] > 0 && calibration[j] == calibration[k]) {
                weight += 1 / variance[j];
                sum += share[j] / variance[j];
                ++others;
            }
        Known_meters known{0, 0};
        if (history && others > 0) {
            known.mean = sum / weight;
            for (size_t j = 0; j < parts.size(); ++j)
                if (j != k && variance[j] > 0 && calibration[j] == calibration[k])
                    spread += (share[j] - known.mean) * (share[j] - known.mean) / variance[j];
            double scatter = others > 1 ? std::fmax(1.0, spread / (others - 1)) : 1.0;
            known.sd = std::sqrt(scatter / weight);
            if (whole.tolerance > 0)
                known.mean = std::fmin(std::fmax(known.mean, -whole.tolerance), whole.tolerance);
        }
        Leak &m = months[k].leak;
        if (Refusal why = leak_judged(parts[k], each, r, known.sd > 0 ? &known : nullptr, m))
            m = untested(l.unit, why.why);
    }
    return {};
}

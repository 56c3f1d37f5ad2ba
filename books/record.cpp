// A month's record for an inspector, from the ledger's worksheet and its
// leak test month by month.
#include "books.h"

#include "exact.h"
#include "typed.h"

#include <algorithm>
#include <cmath>

namespace {

// The tank as it was asked: its preset, or its shape and dimensions in
// its unit.
std::string tank_words(const Asked &a)
{
    // A preset is named only when no shape was given; with both, the shape and its dimensions are
    // printed.
    if (!a.preset.empty() && a.shape.empty())
        return "the common " + a.preset + " (dipstick presets)";
    std::string s = a.shape;
    for (size_t i = 0; i < a.dims.size(); ++i)
        s += (i ? " x " : " ") + a.dims[i];
    if (!a.unit.empty())
        s += " " + a.unit;
    if (!a.ends.empty())
        s += ", heads " + a.ends;
    return s;
}

} // namespace

Refusal record_of(const std::string &csv, const std::string &name, const Asked &a, const Request &r, Record &rec)
{
    Ledger l;
    if (Refusal bad = ledger_of(csv, name, a, r, l))
        return bad;
    std::vector<Month_leak> tests;
    Leak whole;
    Asked by = a;
    by.by = "month";
    // A ledger too short for any leak test still makes its record: each
    // month's test inconclusive, with why.
    if (Refusal bad = leaks_by_month(l, by, r, whole, tests)) {
        // Only a refusal placed at the file and without an origin is turned into inconclusive
        // months; any other ends the record here.
        if (bad.at != Place::file || !bad.origin.empty())
            return bad;
        tests.clear();
        // Row 0 has no row before it and is left out. A month starts where the first seven
        // characters of the date change, so with rows in date order 2024-03-30, 2024-03-31 and
        // 2024-04-01 give two entries.
        for (size_t i = 1; i < l.rows.size(); ++i)
            if (tests.empty() || l.rows[i].date.compare(0, 7, tests.back().month) != 0)
                tests.push_back({l.rows[i].date.substr(0, 7), untested(l.unit, bad.why)});
    }
    if (!a.month.empty()) {
        // Checked before rec is touched, so this refusal leaves it as it was.
        bool found = std::any_of(tests.begin(), tests.end(), [&](const Month_leak &m) { return m.month == a.month; });
        if (!found)
            return refused(Opt::month, "no day of the ledger is in " + shown(a.month) + " (YYYY-MM)");
    }
    rec.station = a.station;
    rec.tank_id = a.tank_id;
    rec.tank = tank_words(a);
    rec.chart = a.chart.empty() ? "computed from its dimensions" : "its maker's chart" + (a.chart_name.empty() ? "" : ", " + a.chart_name);
    rec.unit = l.unit;
    rec.capacity = l.capacity;
    rec.rule = l.rule;
    rec.water_limit = l.water_limit;
    for (const Month_leak &t : tests) {
        if (!a.month.empty() && t.month != a.month)
            continue;
        Record_month m;
        m.month = t.month;
        m.leak = t.leak;
        m.water_entering = t.leak.water_entering;
        for (size_t i = 1; i < l.rows.size(); ++i) {
            const Ledger_row &w = l.rows[i];
            if (w.date.compare(0, 7, t.month) != 0)
                continue;
            m.rows.push_back(w);
            m.water_most = std::fmax(m.water_most, w.water);
            if (w.delivered > 0) {
                // The stock before is the previous row's, even when that row is in the month
                // before. With a capacity of 1000, 200 in stock and 700 delivered, the room is 800
                // and the tank is filled to 0.9.
                double before = l.rows[i - 1].volume;
                m.deliveries.push_back({w.date, before, rec.capacity - before, w.delivered, (before + w.delivered) / rec.capacity});
            }
        }
        // A period counts in the month it ends in: one from 20 March to 5 April is April's.
        for (const Period &p : l.periods)
            if (p.end.compare(0, 7, t.month) == 0) {
                m.periods.push_back(p);
                m.water_entering = m.water_entering || p.water_entering;
            }
        rec.months.push_back(m);
    }
    return {};
}

// A month's record for an inspector, as lines: what the text and the PDF
// both print.
#include "books_lines.h"
#include "cells.h"
#include "exact.h"

#include <algorithm>

namespace {

// An empty value becomes a rule to be filled in by hand on the printed record. The json output
// does not go through here and keeps the empty string.
std::string blank_or(const std::string &s)
{
    return s.empty() ? "____________________" : s;
}

// A delivery's fill after it against the overfill lines.
const char *overfill_words(double share)
{
    // Both limits are exclusive: a share of exactly 0.95 reads "above 90 %, within 95 %", and
    // exactly 0.9 reads "within 90 %".
    return share > 0.95 ? "above 95 %" : share > 0.9 ? "above 90 %, within 95 %" : "within 90 %";
}

} // namespace

Record_lines record_lines(const Record &rec, const Record_month &m)
{
    const char *u = rec.unit.name;
    Record_lines lines;
    lines.title = "Monthly inventory record " + m.month;
    lines.heading.push_back("Station: " + blank_or(rec.station) + "    Tank: " + blank_or(rec.tank_id));
    // The first and last rows give the span, so the rows must be in date order. A month without
    // rows leaves both dates empty, since front and back need at least one row.
    std::string from = m.rows.empty() ? "" : m.rows.front().date, to = m.rows.empty() ? "" : m.rows.back().date;
    lines.heading.push_back("Month: " + m.month + ", " + from + " to " + to + " (" + std::to_string(m.rows.size()) + " days)");
    lines.heading.push_back("Tank: " + rec.tank + "; capacity " + fixed(3, rec.capacity) + " " + u + "; chart " + rec.chart);
    lines.heading.push_back("Rule: " + rec.rule);
    for (const Period &p : m.periods)
        lines.verdicts.push_back(period_line(p, u));
    const Leak &k = m.leak;
    std::string per = std::string(u) + " an hour";
    // The rate and its error are printed only when the test had days to work from; otherwise the
    // verdict is given as inconclusive with the reason alone.
    if (k.days > 0)
        lines.verdicts.push_back(printed("Leak test: %s, leak rate %.4f %s (standard error %.4f, %d days), smallest detected "
                                         "%.4f, threshold %.4f",
                                         verdict_name(k.verdict), k.rate, per.c_str(), k.standard_error, k.days,
                                         k.detectable, k.threshold) +
                                  (k.reason.empty() ? "" : ": " + k.reason));
    else
        lines.verdicts.push_back("Leak test: inconclusive: " + k.reason);
    lines.verdicts.push_back(printed("Water: at most %.3f on the stick (limit %.3f); ", m.water_most, rec.water_limit) +
                             (m.water_entering ? "water entering: fail" : "no water entering"));
    // A delivery exactly as large as the room still fits. The share after it is a fraction: 0.912
    // prints as "91.2 % full after, above 90 %, within 95 %".
    for (const Record_delivery &d : m.deliveries)
        lines.deliveries.push_back(printed("Delivery %s: %.3f %s in the tank before, room %.3f %s, delivered %.3f %s: %s; "
                                           "%.1f %% full after, %s",
                                           d.date.c_str(), d.before, u, d.room, u, d.delivered, u,
                                           d.delivered <= d.room ? "it fits" : "more than the room",
                                           100 * d.after_share, overfill_words(d.after_share)));
    if (m.deliveries.empty())
        lines.deliveries.push_back("Deliveries: none this month");
    lines.signature = "Checked by: ____________________   Signature: ____________________   Date: ____________";
    return lines;
}

// Json is built from the record's own values, while text joins the lines of record_lines with the
// ledger's rows. The format decides at the top, and anything other than json gets the text.
std::string record_text(const Request &r, const Record &rec)
{
    std::string s;
    if (r.format == Format::json) {
        std::string list = "[";
        for (size_t i = 0; i < rec.months.size(); ++i) {
            const Record_month &m = rec.months[i];
            Json_object o;
            o.string("month", m.month);
            // One failing period fails the month. For a month with no periods all_of is true,
            // which gives "pass".
            bool passed = std::all_of(m.periods.begin(), m.periods.end(), [](const Period &p) { return p.pass; });
            o.string("reconciliation", passed ? "pass" : "fail");
            o.string("leak", verdict_name(m.leak.verdict));
            // Without days the three figures are left out rather than written as zeros, so a
            // reader of the json must allow for their absence.
            if (m.leak.days > 0) {
                o.number("rate", m.leak.rate);
                o.number("standard_error", m.leak.standard_error);
                o.number("detectable", m.leak.detectable);
            }
            o.flag("water_entering", m.water_entering);
            std::string deliveries = "[";
            for (size_t j = 0; j < m.deliveries.size(); ++j) {
                const Record_delivery &d = m.deliveries[j];
                Json_object e;
                e.string("date", d.date);
                e.number("before", d.before);
                e.number("room", d.room);
                e.number("delivered", d.delivered);
                e.number("after_share", d.after_share);
                deliveries += (j ? "," : "") + e.close();
            }
            // The list is already json, so it goes in as a raw member; passing it as a string
            // would quote it.
            o.member("deliveries", deliveries + "]");
            list += (i ? ",\n" : "\n") + o.close();
        }
        Json_object j;
        // These keys come from the option table, so renaming an option there changes the json as
        // well.
        j.string(key_of(option(Opt::station)).c_str(), rec.station);
        j.string(key_of(option(Opt::tank_id)).c_str(), rec.tank_id);
        j.string("unit", rec.unit.name);
        j.member("months", list + "\n]");
        return j.close() + "\n";
    }
    for (const Record_month &m : rec.months) {
        Record_lines l = record_lines(rec, m);
        // The blank line goes between months, not before the first, as s is still empty then.
        s += (s.empty() ? "" : "\n") + l.title + "\n";
        for (const auto *part : {&l.heading, &l.verdicts, &l.deliveries})
            for (const std::string &line : *part)
                s += line + "\n";
        s += ledger_head_line() + "\n";
        for (const Ledger_row &w : m.rows)
            s += ledger_row_line(r, w) + "\n";
        s += l.signature + "\n";
    }
    return s;
}

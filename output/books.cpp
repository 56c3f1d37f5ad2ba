// The books' answers written: a delivery, a ledger's worksheet, the leak
// rate and the fitted tank, as text, csv or json.
#include "output.h"

#include "books_lines.h"
#include "cells.h"
#include "exact.h"

#include <cstdarg>
#include <cstdio>

// Turns results that are already worked out (a delivery, a ledger, a leak test, a tank fit) into
// one string in the request's format; the numbers are only rounded, or scaled to percent, on the
// way. Delivery and leak answers list their values once as cells, and record() writes that list as
// json or csv, while the ledger, the months and the fit build their own rows. Plain text goes
// through printed(), which formats into a string of exactly the needed size. The months' answer
// reuses the leak test's cells and text for the whole ledger and adds its months to them. State
// passes only through arguments and return values.
std::string printed(const char *format, ...)
{
    // The format is run twice, once to measure and once to write. The first vsnprintf uses up
    // args, so the second needs its own copy, taken before args is touched.
    va_list args, again;
    va_start(args, format);
    va_copy(again, args);
    int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    // A negative n is a formatting error, and the result is then an empty string, the same as for
    // a format that yields nothing.
    std::string s(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    // The size given is one more than the string's length because vsnprintf counts its closing
    // null, which lands on the string's own terminator.
    if (n > 0)
        std::vsnprintf(&s[0], s.size() + 1, format, again);
    va_end(again);
    return s;
}

namespace {

// One record's cells, each a name and its text, number or whole
// number: as a json object, or as csv under a header of their names.
struct Cell {
    // The pointer is kept, not the characters, so a name must outlive the cell; string literals
    // do.
    const char *name;
    // Tells which of the other members holds the value: words for text and whole, value for
    // number. A whole cell's words are written as they stand, without quoting, so they must
    // already be valid in the output.
    enum { text, number, whole } is;
    std::string words;
    double value;
};

// Formats other than json come out as csv, so callers handle plain text before they get here. The
// cells' order is the order of the json members and of the csv columns.
std::string record(Format f, const std::vector<Cell> &cells)
{
    if (f == Format::json) {
        Json_object j;
        for (const Cell &c : cells)
            if (c.is == Cell::text)
                j.string(c.name, c.words);
            else if (c.is == Cell::number)
                j.number(c.name, c.value);
            else
                j.member(c.name, c.words);
        return j.close() + "\n";
    }
    // Header and values are built side by side in one pass over the cells, so a name and its value
    // cannot end up in different columns; the two lines are joined at the end.
    std::string head, body;
    Csv_row h{head}, b{body};
    for (const Cell &c : cells) {
        h.word(c.name);
        if (c.is == Cell::text)
            b.text(c.words);
        else if (c.is == Cell::number)
            b.number(c.value);
        else
            b.word(c.words.c_str());
    }
    h.end();
    b.end();
    return head + body;
}

Cell text_cell(const char *name, const std::string &words) { return {name, Cell::text, words, 0}; }
Cell number_cell(const char *name, double v) { return {name, Cell::number, "", v}; }
// The number is turned into digits here, so a count is written as 12 and does not pass through the
// formatting of doubles.
Cell whole_cell(const char *name, long v) { return {name, Cell::whole, std::to_string(v), 0}; }

// How the meters were taken, and what their error means, in words.
std::string meters_words(const Leak &k)
{
    // A factor above 0 means the meters' error was given and not estimated, so neither a tolerance
    // nor a direction is reported.
    if (k.factor > 0)
        return printed("taken at their known factor, %.6g of what they record", k.factor);
    // The tolerance is a fraction and is shown as a percentage: 0.005 reads "held within 0.5%".
    // Zero means no bound was set on the fit.
    std::string held = k.tolerance > 0 ? printed("held within %.4g%%", k.tolerance * 100) : "fitted freely";
    // A meter error of exactly 0 adds no words about direction.
    const char *sign = k.meter > 0 ? ": they record more than leaves the tank" : k.meter < 0 ? ": they record less than leaves the tank" : "";
    return held + sign;
}

const char *verdict_word(Verdict v)
{
    return v == Verdict::pass ? "pass" : v == Verdict::fail ? "fail" : "inconclusive";
}

} // namespace

// Gives code outside this file the same words the answers use, since verdict_word is local to it.
const char *verdict_name(Verdict v)
{
    return verdict_word(v);
}

// A stick in text: to the request's fraction of an inch, or with so many
// decimals; right-aligned in width characters where one is given.
std::string stick_words(const Request &r, double v, int decimals, int width = 0)
{
    // When fractions is set, decimals has no effect. The padding below only ever adds spaces: text
    // already as wide as width, or wider, is returned whole.
    std::string s = r.fractions ? inches_text(v, r.volumes.unit, r.fractions) : fixed(decimals, v);
    return width > 0 && static_cast<int>(s.size()) < width ? std::string(static_cast<size_t>(width) - s.size(), ' ') + s : s;
}

std::string delivery_text(const Request &r, const Delivery &d)
{
    std::string u = d.unit.name;
    if (r.format != Format::text) {
        std::vector<Cell> cells = {text_cell("unit", u), number_cell("before", d.before), number_cell("after", d.after),
                                   number_cell("volume_before", d.at_before), number_cell("volume_after", d.at_after),
                                   number_cell("delivered", d.delivered)};
        // The net and ticket columns appear only when the delivery has them, so the csv header
        // varies from request to request and readers should go by column name, not position.
        if (d.net)
            cells.insert(cells.end(), {number_cell("ctl", r.product.ctl), number_cell("delivered_net", d.delivered_net)});
        if (d.ticketed)
            cells.insert(cells.end(), {number_cell("ticket", d.ticket), number_cell("difference", d.difference),
                                       number_cell("difference_percent", d.percent)});
        return record(r.format, cells);
    }
    std::string s;
    s += "Before: stick " + stick_words(r, d.before, 2) + ", " + fixed(3, d.at_before) + " " + u + "\n";
    s += "After: stick " + stick_words(r, d.after, 2) + ", " + fixed(3, d.at_after) + " " + u + "\n";
    s += "Delivered by the dips = " + fixed(3, d.delivered) + " " + u + "\n";
    if (d.net)
        s += "Delivered at " + r.product.base + " = " + fixed(3, d.delivered_net) + " " + u + " (correction " +
             fixed(5, r.product.ctl) + ", " + r.product.basis + ")\n";
    // The plus flag prints a sign on gains too, so 12.5 shows as +12.500 and cannot be mistaken
    // for a bare amount.
    if (d.ticketed)
        s += "Ticket = " + fixed(3, d.ticket) + " " + u + ", difference = " + printed("%+.3f", d.difference) + " " + u +
             " (" + printed("%+.2f", d.percent) + "%)\n";
    return s;
}

std::string ledger_text(const Request &r, const Ledger &l)
{
    std::string s;
    const char *u = l.unit.name;
    // The csv holds the daily rows only; the unit, the rule and the periods' verdicts are in the
    // json and text forms.
    if (r.format == Format::csv) {
        Csv_row c{s};
        for (const char *name : {"date", "stick", "water", "volume", "water_volume", "opening", "delivered", "sold", "book",
                                 "over_short", "cumulative", "flags"})
            c.word(name);
        c.end();
        for (const Ledger_row &w : l.rows) {
            c.text(w.date);
            for (double v : {w.stick, w.water, w.volume, w.water_volume})
                c.number(v);
            // The first row is the opening stick, with no day before it to reckon from. Its six
            // book columns are left empty, not zero, which keeps the row at twelve columns without
            // claiming a balance of nothing.
            for (double v : {w.opening, w.delivered, w.sold, w.book, w.over_short, w.cumulative})
                if (w.first)
                    c.empty();
                else
                    c.number(v);
            c.text(w.flags);
            c.end();
        }
        return s;
    }
    if (r.format == Format::json) {
        std::string rows = "[", periods = "[";
        for (size_t k = 0; k < l.rows.size(); ++k) {
            const Ledger_row &w = l.rows[k];
            Json_object o;
            o.string("date", w.date);
            o.number("stick", w.stick);
            o.number("water", w.water);
            o.number("volume", w.volume);
            o.number("water_volume", w.water_volume);
            // Here the first row leaves the book members out altogether, where the csv leaves
            // blank cells. Flags are likewise left out when there are none.
            if (!w.first) {
                o.number("opening", w.opening);
                o.number("delivered", w.delivered);
                o.number("sold", w.sold);
                o.number("book", w.book);
                o.number("over_short", w.over_short);
                o.number("cumulative", w.cumulative);
            }
            if (!w.flags.empty())
                o.string("flags", w.flags);
            // The separator goes before each object, with no comma before the first, so no comma
            // trails the last one. With no rows the list closes as an empty but valid array.
            rows += (k ? ",\n" : "\n") + o.close();
        }
        for (size_t k = 0; k < l.periods.size(); ++k) {
            const Period &p = l.periods[k];
            Json_object o;
            if (!p.month.empty())
                o.string("month", p.month);
            o.string("start", p.start);
            o.string("end", p.end);
            o.number("flow_through", p.flow_through);
            o.number("allowance", p.allowance);
            o.number("cumulative", p.cumulative);
            o.string("verdict", p.pass ? "pass" : "fail");
            // Written for every period, true or false, while water_entering and month are present
            // only when they apply.
            o.flag("repeated", p.repeated);
            if (p.water_entering)
                o.flag("water_entering", true);
            periods += (k ? ",\n" : "\n") + o.close();
        }
        Json_object j;
        j.string("unit", u);
        j.string("rule", l.rule);
        // The lists are finished json, so they go in as raw members; passing them as strings would
        // quote them.
        j.member("rows", rows + "\n]");
        j.member("periods", periods + "\n]");
        return j.close() + "\n";
    }
    s += "Volumes in " + std::string(u) + "; allowance " + l.rule + "\n";
    s += ledger_head_line() + "\n";
    for (const Ledger_row &w : l.rows)
        s += ledger_row_line(r, w) + "\n";
    for (const Period &p : l.periods)
        s += period_line(p, u) + "\n";
    return s;
}

// The widths here must match those in ledger_row_line, column by column, or the table falls out of
// line. Like the row and period lines, it carries no line break; the caller adds it.
std::string ledger_head_line()
{
    return printed("%-10s %9s %7s %11s %11s %10s %10s %11s %10s %10s", "Date", "Stick", "Water", "Volume", "Opening",
                   "Delivered", "Sold", "Book", "Over/short", "Cumulative");
}

// Both ways of writing the sticks fill the same widths, 10, 9 and 7, so the columns after them
// stay in place whichever is used.
std::string ledger_row_line(const Request &r, const Ledger_row &w)
{
    // The sticks as printf writes them, or to a fraction of an inch.
    std::string s = r.fractions ? printed("%-10s %9s %7s", w.date.c_str(), stick_words(r, w.stick, 3).c_str(),
                                          stick_words(r, w.water, 3).c_str())
                                : printed("%-10s %9.3f %7.3f", w.date.c_str(), w.stick, w.water);
    // The first row puts the word "opening" in the Opening column and stops there, having no book
    // figures to show.
    if (w.first)
        s += printed(" %11.3f %11s", w.volume, "opening");
    else
        s += printed(" %11.3f %11.3f %10.3f %10.3f %11.3f %+10.3f %+10.3f", w.volume, w.opening, w.delivered, w.sold, w.book,
                     w.over_short, w.cumulative);
    return w.flags.empty() ? s : s + "  " + w.flags;
}

// Where a period both has water entering and is repeated, only the water is mentioned, as it is
// tested first.
std::string period_line(const Period &p, const char *u)
{
    return printed("Period %s to %s: flow-through %.3f %s, allowance %.3f %s, cumulative %+.3f %s: %s%s", p.start.c_str(),
                   p.end.c_str(), p.flow_through, u, p.allowance, u, p.cumulative, u, p.pass ? "pass" : "fail",
                   p.water_entering ? " (water entering: the water on the stick rose beyond its resolution)"
                   : p.repeated     ? " (the second period in a row over its allowance)"
                                    : "");
}

namespace {

// A leak test's cells, as json and csv write them.
std::vector<Cell> leak_cells(Format f, const Leak &k)
{
    std::string unit = std::string(k.unit.name) + " an hour";
    std::vector<Cell> cells = {text_cell("unit", unit), whole_cell("days", k.days), number_cell("rate", k.rate),
                               number_cell("standard_error", k.standard_error), number_cell("meter", k.meter)};
    // The json-only cells are the meter's error, the meters in words, the reason and the fitted
    // note; readers of the csv can rely on its eight columns.
    if (f == Format::json) {   // csv keeps the columns it always had
        cells.push_back(number_cell("meter_error", k.meter_error));
        cells.push_back(text_cell("meters", meters_words(k)));
    }
    cells.insert(cells.end(), {number_cell("detectable", k.detectable), number_cell("threshold", k.threshold),
                               text_cell("verdict", verdict_word(k.verdict))});
    if (f == Format::json && !k.reason.empty())
        cells.push_back(text_cell("reason", k.reason));
    // The key is taken from the option table, so the answer names this just as the option is
    // named.
    if (f == Format::json && !k.fitted.empty())
        cells.push_back(text_cell(option(Opt::fitted).name, k.fitted));
    return cells;
}

} // namespace

std::string leak_text(const Request &r, const Leak &k)
{
    std::string unit = std::string(k.unit.name) + " an hour";
    if (r.format != Format::text)
        return record(r.format, leak_cells(r.format, k));
    std::string s;
    s += printed("Leak rate = %.4f %s (standard error %.4f), from %d days without a delivery\n", k.rate, unit.c_str(),
                 k.standard_error, k.days);
    // With a known factor there is no estimated meter error to print. Otherwise the error is a
    // fraction shown as a signed percentage: 0.0025 prints as +0.250%.
    if (k.factor > 0)
        s += "Meters = " + meters_words(k) + "\n";
    else
        s += printed("Meters = %+.3f%% of what was sold (standard error %.3f%%), %s\n", k.meter * 100, k.meter_error * 100,
                     meters_words(k).c_str());
    s += printed("Smallest leak detected with probability 0.95 = %.4f %s; threshold %.4f (false alarms at most 0.05)\n",
                 k.detectable, unit.c_str(), k.threshold);
    // The order of these tests matters: a failure with water entering must be caught before the
    // plain failure, whose words speak of the rate reaching the threshold. What is left at the end
    // is a pass.
    if (k.verdict == Verdict::inconclusive)
        s += printed("Inconclusive: these days cannot show a leak of %.4f %s: %s\n", k.detect, unit.c_str(), k.reason.c_str());
    else if (k.verdict == Verdict::fail && k.water_entering)
        s += "Fail: " + k.reason + "; have the tank tested for tightness\n";
    else if (k.verdict == Verdict::fail)
        s += "Fail: the leak rate reaches the threshold; have the tank tested for tightness\n";
    else
        s += printed("Pass: no leak of %.4f %s\n", k.detect, unit.c_str());
    // Added whatever the verdict, because a leak during the days used for fitting can have been
    // absorbed into the tank's shape and so be missing from the rate.
    if (!k.fitted.empty())
        s += "The tank is as fitted (" + k.fitted + "): a leak in the days it was fitted to may be in its shape instead\n";
    return s;
}

// The fitted tank's file goes out only in the json; the csv has just the parameters, and the text
// adds the spreads and the note.
std::string fit_text(const Request &r, const Fit &f, const std::string &tank_file)
{
    std::string s;
    if (r.format == Format::json) {
        Json_object params;
        for (const Fitted &p : f.parameters) {
            Json_object o;
            o.number("value", p.value);
            o.number("standard_error", p.standard_error);
            // Marks a value whose sign the fit leaves open; the text form shows the same thing
            // with a plus-minus sign, and the csv does not carry it.
            if (p.either_sign)
                o.flag("either_sign", true);
            params.member(p.name.c_str(), o.close());
        }
        Json_object j;
        j.string("unit", f.unit.name);
        j.member("days", std::to_string(f.days));
        j.member("parameters", params.close());
        j.number("spread_before", f.spread_before);
        j.number("spread_after", f.spread_after);
        if (!f.note.empty())
            j.string("note", f.note);
        j.string("tank_file", tank_file);
        return j.close() + "\n";
    }
    if (r.format == Format::csv) {
        Csv_row c{s};
        c.word("parameter");
        c.word("value");
        c.word("standard_error");
        c.end();
        for (const Fitted &p : f.parameters) {
            c.text(p.name);
            c.number(p.value);
            c.number(p.standard_error);
            c.end();
        }
        return s;
    }
    // Both formats take the same three arguments in the same order, so a change to one must be
    // made to the other.
    for (const Fitted &p : f.parameters)
        s += printed(p.either_sign ? "%s = \u00b1%.6g (standard error %.2g), either sign\n" : "%s = %.6g (standard error %.2g)\n",
                     p.name.c_str(), p.value, p.standard_error);
    s += printed("Over or short: spread %.3f %s a day as given, %.3f fitted (%d days without a delivery)\n", f.spread_before,
                 f.unit.name, f.spread_after, f.days);
    return f.note.empty() ? s : s + f.note + "\n";
}

// The csv lists the months alone, while json and text give the result for the whole ledger first
// and then the months.
std::string leak_months_text(const Request &r, const Leak &whole, const std::vector<Month_leak> &months)
{
    // A month without usable days has no figures worth printing. The csv leaves its numbers blank,
    // the json writes null and the text gives only the reason, so that a zero is not read as a
    // measured rate of no leak.
    auto tested = [](const Leak &k) { return k.days > 0; };
    if (r.format == Format::csv) {
        std::string s;
        Csv_row head{s};
        for (const char *name : {"month", "days", "rate", "standard_error", "meter", "detectable", "threshold", "verdict", "reason"})
            head.word(name);
        head.end();
        for (const Month_leak &m : months) {
            Csv_row row{s};
            row.text(m.month);
            row.word(std::to_string(m.leak.days).c_str());
            for (double v : {m.leak.rate, m.leak.standard_error, m.leak.meter, m.leak.detectable, m.leak.threshold})
                if (tested(m.leak))
                    row.number(v);
                else
                    row.empty();
            row.word(verdict_word(m.leak.verdict));
            row.text(m.leak.reason);
            row.end();
        }
        return s;
    }
    if (r.format == Format::json) {
        std::string list = "[";
        for (size_t i = 0; i < months.size(); ++i) {
            const Leak &k = months[i].leak;
            Json_object o;
            o.string("month", months[i].month);
            o.member("days", std::to_string(k.days));
            // The first pair spells out its type so that the compiler can deduce the list's; the
            // bare braces after it could not supply it. The threshold is not repeated by month
            // here, though the csv has it.
            for (auto [name, v] : {std::pair<const char *, double>{"rate", k.rate}, {"standard_error", k.standard_error},
                                   {"meter", k.meter}, {"detectable", k.detectable}})
                if (tested(k))
                    o.number(name, v);
                else
                    o.member(name, "null");
            o.string("verdict", verdict_word(k.verdict));
            if (!k.reason.empty())
                o.string("reason", k.reason);
            list += (i ? ",\n" : "\n") + o.close();
        }
        std::vector<Cell> cells = leak_cells(r.format, whole);
        // The months' list is finished json, and a whole cell is the kind that record() writes
        // unquoted. This holds for json only, and the csv has already returned above.
        cells.push_back({"months", Cell::whole, list + "\n]", 0});
        return record(r.format, cells);
    }
    std::string unit = std::string(whole.unit.name) + " an hour";
    // The format can only be text at this point, so leak_text gives its sentences and not a
    // record.
    std::string s = leak_text(r, whole);
    s += whole.factor > 0 ? "By month, the meters at their known factor:\n"
                          : "By month, each with its meters as the ledger's other months show them:\n";
    for (const Month_leak &m : months) {
        const Leak &k = m.leak;
        if (!tested(k)) {
            s += m.month + ": inconclusive: " + k.reason + "\n";
            continue;
        }
        s += printed("%s: %s, leak rate %.4f %s (standard error %.4f, %d days), smallest detected %.4f", m.month.c_str(),
                     verdict_word(k.verdict), k.rate, unit.c_str(), k.standard_error, k.days, k.detectable);
        // A month's meter error is shown only where it was estimated; under a known factor the
        // heading above has already said so.
        if (k.factor == 0)
            s += printed(", meters %+.3f%%", k.meter * 100);
        // A tested month can still carry a reason, which then ends its line.
        s += k.reason.empty() ? "\n" : ": " + k.reason + "\n";
    }
    return s;
}

/*
 * Turns the typed text of a request into numbers, or into refusals that name the option at fault.
 * In judged, a preset is filled in first, then the option rules are checked, two dips are replaced
 * by a tilt and a reading, and the tank is built; volumes, zeros, reading, product and chart step
 * follow, since they need the tank. Some refusals end the work at once, while later ones are
 * gathered so that several can be reported together. Readings are kept as the stick shows them, so
 * the level above the bottom is the reading plus the offset.
 */
#include "request.h"

#include "exact.h"
#include "presets.h"
#include "table.h"

#include <cmath>
#include <cstring>

namespace {

// The heads as typed, for the tank typed: a head given by a place belongs
// to the one shape that has that place. What is refused is not given.
void heads_of(const Shape &s, const Asked &a, Typed &t, Refusals &no)
{
    // The general ends are passed on even when a head by its place is refused below.
    t.ends = a.ends;
    for (const auto &[place, head] : a.heads) {
        if (head.empty())
            continue;
        for (const Shape &k : shapes)
            for (int i = 0; k.ends[0] && i < 2; ++i) {
                if (place != k.ends[i])
                    continue;
                // Shapes are told apart by address, so s must be an element of the shapes table
                // and not a copy.
                if (&k != &s)
                    no.push_back(refused_head(head_place(place), "only for a " + std::string(k.name) + " tank"));
                else if (!a.ends.empty())
                    no.push_back(refused_head(head_place(place),
                                              "give both heads with ends, or each by its place, not both"));
                else
                    t.end[i] = head;
            }
    }
}

// The stick's zero above its foot, and the reference point ullage is
// measured down from.
// What is refused is not given.
void zeros_of(const Asked &a, Request &r, Refusals &no)
{
    // An offset above 0 puts the stick's zero above the bottom, one below 0 puts it under the
    // bottom. It has to be smaller than the depth either way, or no part of the tank would be left
    // to read.
    double depth = r.tank.depth;
    if (!a.offset.empty()) {
        if (std::string why = read_plain(a.offset, r.offset); !why.empty())
            no.push_back(refused(Opt::offset, why));
        else if (!(r.offset > -depth && r.offset < depth))
            no.push_back(refused(Opt::offset, "must lie between minus and plus the depth " + shortest(depth) +
                                                  ", not " + shown(a.offset)));
        // A refused offset may already have been written to r.offset. It goes back to 0 so that
        // the reading after it is judged against a plain stick and does not draw a second refusal
        // from the same mistake.
        if (no.size() && no.back().opt() == Opt::offset)
            r.offset = 0;
        r.offset = r.offset + 0.0;   // −0 is no offset
    }
    if (!a.reference.empty()) {
        r.referenced = true;
        if (std::string why = read_plain(a.reference, r.reference); !why.empty())
            no.push_back(refused(Opt::reference_height, why));
        else if (!(r.reference > 0 && r.reference <= dim_max))
            no.push_back(refused(Opt::reference_height, "must be greater than 0 and at most " + shortest(dim_max) +
                                                            ", not " + shown(a.reference)));
        // The flag and the height are cleared together, as reading_number measures ullage from
        // r.reference whenever r.referenced is set.
        if (no.size() && no.back().opt() == Opt::reference_height) {
            r.referenced = false;
            r.reference = 0;
        }
    }
}

// The reading as typed, on the stick or as the ullage; without either,
// the dialogue's default, a third of the stick.
Refusal reading_of(const Asked &a, Request &r)
{
    r.defaulted = a.stick.empty() && a.ullage.empty();
    // The default is set even when a reading was typed, and a good reading then replaces it. For a
    // depth of 60 and an offset of 3 it is (60 - 3) / 3 = 19; for an offset of -3 it is 60 / 3 + 3
    // = 23, which is a level of 20.
    r.stick = r.offset < 0 ? r.tank.depth / 3 - r.offset : (r.tank.depth - r.offset) / 3;
    if (r.defaulted)
        return {};
    return reading_in(r, a.stick, a.ullage, r.stick);
}

// A volume step: a plain number in cubic units of the lengths, or in
// litres ("100L") or US gallons ("10gal") when a unit is given.
Refusal volume_step_of(const Asked &a, Request &r)
{
    const std::string &typed = a.volume_step;
    // Written as a negated comparison so that a NaN is refused too; the capacity is a divisor's
    // counterpart below and 0 would give no rows to step through.
    if (!(r.volumes.capacity > 0))
        return refused(Opt::volume_step, "the tank has no volume: give its length along the axis");
    std::string number;
    double per_unit = 1;   // the step's unit in cubic units of the lengths
    if (Volume_unit u = volume_suffix(typed, number); u != Volume_unit::none) {
        if (!r.volumes.unit)
            return refused(Opt::volume_step, "litres and gallons need the unit of the lengths: give " + named(Opt::unit));
        // With lengths whose cubic unit holds 1000 litres, a step in litres has per_unit 1 / 1000.
        // A capacity of 2 cubic units then makes per_fraction 2000, and a step of 100L is 100 /
        // 2000 = 0.05 of the tank.
        per_unit = litres_in(u) / r.volumes.unit->litres;
    }
    double v = 0;
    if (std::string why = read_plain(number, v); !why.empty())
        return refused(Opt::volume_step, why);
    // step_of keeps the step as decimal digits beside the double v, which serves only for the test
    // of its sign.
    if (!(v > 0) || !step_of(number, r.volume_step))
        return refused(Opt::volume_step, "must be greater than 0, not " + shown(typed));
    if (r.volume_step.digits.size() > step_digits)
        return refused(Opt::volume_step, "more than " + std::to_string(step_digits) + " significant digits");
    r.per_fraction = r.volumes.capacity / per_unit;
    // A negative size is the sign of too many rows, not a count.
    long rows = volume_chart_size(r.tank, step_at(r.volume_step, 1) / r.per_fraction);
    if (rows < 0)
        return refused(Opt::volume_step, shown(typed) + " gives more than " + std::to_string(chart_most) + " rows");
    return {};
}

} // namespace

// The lowest reading the stick can show in the tank. With its zero 2 below the bottom (offset -2)
// the bottom itself reads 2.
double stick_least(const Request &r)
{
    return r.offset < 0 ? -r.offset : 0;
}

// The reading at a full tank: for a depth of 60, 58 with an offset of 2 and 62 with an offset of
// -2.
double stick_most(const Request &r)
{
    return r.tank.depth - r.offset;
}

// Needs the tank, the unit, the offset and the reference to be set in r already. A stick reading
// is taken before an ullage when both texts are there. The result is a stick reading in either
// case, and water_of uses the same path for the water.
Refusal reading_in(const Request &r, const std::string &stick, const std::string &ullage, double &reading)
{
    if (!r.referenced && r.offset == 0)
        return typed_reading(r.tank, r.volumes.unit, stick, ullage, reading);
    bool down = stick.empty();
    const std::string &typed = down ? ullage : stick;
    double v = 0;
    if (std::string why = read_length(typed, r.volumes.unit, v); !why.empty())
        return refused(down ? Opt::ullage : Opt::stick, why);
    return reading_number(r, down, v, typed, reading);
}

// Judges a number that has been read already; typed serves only for the wording of a refusal. On
// refusal, reading is left as it was.
Refusal reading_number(const Request &r, bool down, double v, const std::string &typed, double &reading)
{
    const Tank &t = r.tank;
    Opt place = down ? Opt::ullage : Opt::stick;
    if (!r.referenced && r.offset == 0) {   // as typed_reading judges it
        if (!(v >= 0 && v <= t.depth))
            return refused(place, "must lie between 0 and the depth " + shortest(t.depth) + ", not " + shown(typed));
        reading = down ? t.depth - v : v;
        return {};
    }
    double span = stick_most(r), least = stick_least(r);
    if (!down) {
        if (!(v >= least && v <= span))
            return refused(place, (least > 0 ? "must lie between the depth of the stick's zero below the bottom, " +
                                                   shortest(least) + ", and "
                                             : std::string("must lie between 0 and ")) +
                                      "the depth less the offset, " + shortest(span) + ", not " + shown(typed));
        reading = v;
        return {};
    }
    // Ullage is turned into a level first and a reading last. With depth 60, offset 2 and
    // reference 70, an ullage of 30 is level 40 and reading 38.
    double base = r.referenced ? r.reference : t.depth, level = base - v;
    // A level under the stick's zero would give a negative reading, so a positive offset raises
    // the floor. In the same example ullages from 70 - 60 = 10 to 70 - 2 = 68 pass.
    double floor = std::max(r.offset, 0.0);
    if (!(level >= 0 && level <= t.depth) || !(level >= floor))
        return refused(place, "must lie between " + shortest(base - t.depth) + " and " + shortest(base - floor) +
                                  (r.referenced ? " below the reference height" : "") + ", not " + shown(typed));
    reading = level - r.offset;
    return {};
}

namespace {

// Two dips taken at once, "X1:R1,X2:R2": each opening along the shell
// and its reading. False when the text is no such pair.
bool dips_of(const std::string &text, const Unit *unit, double x[2], double reading[2], std::string texts[2])
{
    // Exactly one comma is accepted, so a third dip makes the text no pair.
    size_t comma = text.find(',');
    if (comma == std::string::npos || text.find(',', comma + 1) != std::string::npos)
        return false;
    std::string part[2] = {text.substr(0, comma), text.substr(comma + 1)};
    for (int i = 0; i < 2; ++i) {
        size_t colon = part[i].find(':');
        if (colon == std::string::npos || !read_length(part[i].substr(0, colon), unit, x[i]).empty() ||
            !read_length(part[i].substr(colon + 1), unit, reading[i]).empty())
            return false;
        // The reading's text is kept beside its number so that from_dips can hand it on as if it
        // had been typed for the stick.
        texts[i] = part[i].substr(colon + 1);
    }
    return true;
}

// The tilt at which two dips taken at once meet one level: each dip's
// level is its foot's height, which moves with the tilt (and may stand on
// a head), plus its reading. The tilts from level to 1 in 10 either way
// are searched for a change of sign, then halved to the last bit.
Refusal tilt_of_dips(const Shape &s, Typed typed, const double x[2], const double reading[2], double &tilt)
{
    // The difference of the two levels at one slope, 0 where they agree. It returns false when
    // either tank cannot be built or a reading lies outside its depth, which rules that slope out.
    // The slope goes in as text because typed_tank reads text; typed is this function's own copy,
    // so the caller's is not changed.
    auto gap = [&](double slope, double &g) {
        typed.tilt = shortest(slope);
        double level[2];
        for (int i = 0; i < 2; ++i) {
            typed.dip_at = shortest(x[i]);
            Refusals no;
            Tank t;
            if (!typed_tank(s, typed, t, no) || !no.empty() || !(reading[i] >= 0 && reading[i] <= t.depth))
                return false;
            level[i] = t.foot + reading[i];
        }
        g = level[0] - level[1];
        return true;
    };
    double lo = 0, glo = 0, hi = 0, ghi = 0;
    bool found = false;
    // The range is cut into 40 equal parts and taken from the most negative tilt upwards, and the
    // first part with a change of sign wins. Both its ends must be possible tilts.
    for (int k = -20; k < 20 && !found; ++k) {
        double a = tilt_most * k / 20, b = tilt_most * (k + 1) / 20, ga = 0, gb = 0;
        if (gap(a, ga) && gap(b, gb) && (ga == 0 || (ga < 0) != (gb < 0))) {
            lo = a, glo = ga, hi = b, ghi = gb;
            found = true;
        }
    }
    if (!found)
        return refused(Opt::dips, "no tilt within 1 in 10 either way makes the two readings one level");
    // The root stays between lo and hi because the end whose sign matches the middle is the one
    // moved. The loop stops when no double lies between them, or when the middle is not a possible
    // tilt.
    for (int k = 0; k < 200 && glo != 0; ++k) {
        double mid = lo + (hi - lo) * 0.5, g = 0;
        if (!(mid > lo && mid < hi) || !gap(mid, g))
            break;
        if ((g < 0) == (glo < 0)) {
            lo = mid;
            glo = g;
        } else {
            hi = mid;
            ghi = g;
        }
    }
    // Of the two ends left, the one with the smaller gap between the levels is the better tilt.
    tilt = glo == 0 || std::fabs(glo) <= std::fabs(ghi) ? lo : hi;
    return {};
}

// What was asked with the tilt, the opening and the reading that two
// dips give in place of the dips.
Refusal from_dips(const Shape &s, const Asked &a, Asked &out)
{
    out = a;
    double x[2], reading[2], tilt = 0;
    std::string readings[2];
    if (!dips_of(a.dips, unit_named(a.unit), x, reading, readings))
        return refused(Opt::dips, "two dips as X1:R1,X2:R2 (the openings along the shell and their readings), not " +
                                      shown(a.dips));
    // Tilt and opening stay empty here because the search fills them in for each trial.
    Typed typed{a.dims, "", {}, a.width, "", "", a.overall, a.wall};
    // Refusals about heads are dropped here, since judged calls heads_of again on the same heads
    // and reports them there.
    Refusals heads;
    heads_of(s, a, typed, heads);
    if (Refusal bad = tilt_of_dips(s, typed, x, reading, tilt))
        return bad;
    out.tilt = shortest(tilt);
    // Opening and reading must come from the same dip, so both are taken from the first. A stick
    // reading or ullage typed beside the dips is kept instead of the dip's.
    out.dip_at = shortest(x[0]);
    if (out.stick.empty() && out.ullage.empty())
        out.stick = readings[0];
    out.dips.clear();
    return {};
}

} // namespace

// An exclusion needs to stand in only one of the two options' rows, as both options are given when
// it matters. With s null the shape is unknown and only the exclusions are checked.
void table_rules(const Asked &a, const Shape *s, Refusals &no)
{
    for (const Option &o : options) {
        if (!given(a, o.id))
            continue;
        for (Opt x : o.excludes)
            if (x != Opt::none && given(a, x)) {
                Refusal bad = refused(o.id, "give one of the " + std::string(o.noun) + " and the " + option(x).noun +
                                                ", not both");
                bad.with = x;
                no.push_back(bad);
            }
        if (s && !applies_to(o, *s))
            no.push_back(refused(o.id, "only for " + applies_words(o.applies)));
    }
}

// The caller's request is left unchanged, and r is cleared on each path before it is filled. An
// empty list means that r can be used; otherwise r may be filled only in part.
Refusals judged(const Asked &asked, Request &r)
{
    Asked preset = asked;
    if (Refusal bad = preset_into(preset)) {
        r = Request{};
        return {bad};
    }
    const Asked &typed_as = preset;
    const Preset *common = preset_named(asked.preset);
    Refusals no;
    // The rules run after the preset, so its values count as given, and before from_dips, which
    // clears the dips and writes a tilt and an opening that nobody typed.
    table_rules(typed_as, shape_named(typed_as.shape), no);
    if (!no.empty()) {
        r = Request{};
        r.shape = shape_named(typed_as.shape);
        return no;
    }
    Asked from_two;
    const Asked *given = &typed_as;
    const Shape *lying = shape_named(typed_as.shape);
    if (!typed_as.dips.empty() && lying) {   // an unknown shape is refused as such, below
        if (Refusal bad = from_dips(*lying, typed_as, from_two))
            no.push_back(bad);
        else
            given = &from_two;
        if (!no.empty()) {
            r = Request{};
            r.shape = lying;
            return no;
        }
    }
    const Asked &a = *given;
    const Shape *s = shape_named(a.shape);
    r = Request{};
    if (!s) {
        no.push_back(refused_shape("unknown shape '" + shown(a.shape) + "'"));   // each front end says where the names are
        return no;
    }
    r.shape = s;
    Typed typed{a.dims, "", {}, a.width, a.tilt, a.dip_at, a.overall, a.wall};
    heads_of(*s, a, typed, no);
    // An opening that came from two dips is not an assumed one, as from_dips has filled dip_at by
    // now.
    r.dip_assumed = s->is.lies && a.dip_at.empty();
    bool whole = true;
    if (s->is.charted) {
        if (!a.dims.empty())
            no.push_back(refused_dim(-1, "a chart has no dimensions: its tank is its csv"));
        if (a.chart.empty())
            no.push_back(refused(Opt::chart, "give the chart, a csv file with the header stick,volume"));
        // Typed dimensions have been refused just above; they are cleared so that typed_tank does
        // not judge them as well. Its tank is thrown away and only its refusals count.
        typed.dims.clear();
        Tank none;
        typed_tank(*s, typed, none, no);   // what no chart takes
        if (!a.chart.empty())
            if (Refusal bad = typed_chart(a.chart, a.chart_name, r.tank, unit_named(a.unit)))
                no.push_back(bad);
        whole = no.empty();
    } else {
        whole = typed_tank(*s, typed, r.tank, no);
        if (!a.overall.empty() && s->ends[0])
            read_plain(a.overall, r.overall);
        // With a wall typed, r.given keeps the dimensions as they were typed. One that is missing
        // or cannot be read takes the shape's default, and the size test comes first to guard the
        // index.
        if (!a.wall.empty() && read_plain(a.wall, r.wall).empty())
            for (int i = 0; i < s->dims; ++i)
                if (static_cast<size_t>(i) >= a.dims.size() || !read_plain(a.dims[static_cast<size_t>(i)], r.given[i]).empty())
                    r.given[i] = s->dim[i].def;
    }
    const Tank &t = r.tank;
    // The limit depends on the shape alone: propane-250 keeps its 0.8 with another length or
    // diameter, but not with another shape.
    if (common && a.shape == common->shape)   // the preset's own tank: what it is filled to at most
        r.fill_limit = common->fill_limit;
    r.fitted = a.fitted;
    if (!a.format.empty()) {
        std::string f = lowered(a.format);
        bool known = false;
        std::vector<std::string> names = format_list();
        // The position in format_list becomes the Format value, so the list and the enum must keep
        // the same order.
        for (int k = 0; k < 3; ++k)
            if (f == names[static_cast<size_t>(k)]) {
                r.format = static_cast<Format>(k);
                known = true;
            }
        if (!known)
            no.push_back(refused(Opt::format, "unknown format '" + shown(a.format) + "' (" + either(format_list()) + ")"));
    }
    // A shape that is not solid has capacity 0 until a length turns its cross-section into a
    // volume: an area of 900 and a length of 60 give 54000 cubic units.
    r.volumes = {s->solid ? t.capacity : 0, nullptr};
    if (!a.length.empty()) {
        double length = 0;
        if (Refusal bad = typed_length(*s, a.length, length)) {
            no.push_back(bad);
        } else {
            r.length = length;
            r.volumes.capacity = t.area * length;
        }
    }
    // The test also sets the unit, which must be known before the chart's litres are converted and
    // before any reading is read.
    if (!a.unit.empty() && !(r.volumes.unit = unit_named(a.unit)))
        no.push_back(refused(Opt::unit, "unknown unit '" + shown(a.unit) + "' (" + either(unit_list()) + ")"));
    // The capacity copied above was still that of the chart in litres, so it is taken again once
    // chart_in has converted the tank.
    if (s->is.charted && whole && r.tank.chart_litres > 0) {
        if (Refusal bad = chart_in(r.tank, a.chart_name, r.volumes.unit))
            no.push_back(bad);
        else
            r.volumes.capacity = r.tank.capacity;
    }
    if (!whole)   // what depends on the tank cannot be judged
        return no;
    // Offset and reference come before the reading that is measured by them, and the product comes
    // only after a good reading, since the water is compared with it.
    zeros_of(a, r, no);
    if (Refusal bad = reading_of(a, r))
        no.push_back(bad);
    else
        judge_product(a, r, no);
    if (!a.clamp.empty()) {
        if (std::string why = read_plain(a.clamp, r.clamp); !why.empty())
            no.push_back(refused(Opt::clamp, why));
        else if (!(r.clamp > 0 && r.clamp <= t.depth))
            no.push_back(refused(Opt::clamp, "must be greater than 0 and at most the depth " + shortest(t.depth) +
                                                 ", not " + shown(a.clamp)));
    }
    if (!a.fractions.empty()) {
        // Without a unit the name is an empty string, which fails the test for inches and feet and
        // avoids a null pointer.
        const char *name = r.volumes.unit ? r.volumes.unit->name : "";
        bool inches = std::string(name) == "in" || std::string(name) == "ft";
        double n = 0;
        if (!inches)
            no.push_back(refused(Opt::fractions, "only for sticks in inches or feet (" + named(Opt::unit) +
                                                     " in or ft)"));
        else if (!read_plain(a.fractions, n).empty() || !(n == 2 || n == 4 || n == 8 || n == 16 || n == 32 || n == 64))
            no.push_back(refused(Opt::fractions, "must be 2, 4, 8, 16, 32 or 64, not " + shown(a.fractions)));
        else
            r.fractions = static_cast<int>(n);
    }
    // A step goes before a volume step, and the increment is judged only when neither is given.
    r.by_step = !a.step.empty();
    r.by_volume = !a.volume_step.empty();
    if (r.by_step) {
        // A step in inches and a fraction is the decimal it is exactly.
        std::string decimal = exact_decimal(a.step, r.volumes.unit);
        // The step is judged against the stick's length from its zero to the full tank, not the
        // tank's depth. A step of 1/8 in inches is passed on as 0.125; an empty decimal means that
        // the typed text is used as it is.
        if (std::string why = step_refusal(t.depth - r.offset, decimal.empty() ? a.step : decimal, r.step); !why.empty())
            no.push_back(refused(Opt::step, why));
    } else if (r.by_volume) {
        if (Refusal bad = volume_step_of(a, r))
            no.push_back(bad);
    } else if (std::string why = increment_refusal(a.increment, r.increment); !why.empty()) {
        no.push_back(refused(Opt::increment, why));
    }
    return no;
}

// For callers that show one refusal at a time: the first in the order of judging. r is filled as
// judged leaves it.
Refusal request_of(const Asked &a, Request &r)
{
    Refusals no = judged(a, r);
    return no.empty() ? Refusal{} : no.front();
}

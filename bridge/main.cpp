// The bridge's commands: watch (the loop) and history (what it stored).
#include "bridge.h"

#include "cells.h"
#include "exact.h"
#include "config.h"
#include "forecast.h"
#include "platform.h"
#include "request.h"
#include "sensor.h"
#include "store.h"
#include "watch.h"
#include "watched.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>

#ifndef DIPSTICK_VERSION
// Stands in when the build passes no version of its own; the text goes to watch as its last
// argument.
#define DIPSTICK_VERSION "unknown"
#endif

namespace {

// The config and its tanks, or why not.
std::string load(const std::string &path, Config &c, std::vector<Watched> &tanks)
{
    // Both commands come through here, and the first step that gives a reason ends the load. The
    // config and tanks may then be half filled, so callers use them only when the reason is empty.
    std::string text;
    if (std::string why = file_text(path, "CONFIG", text); !why.empty())
        return why;
    if (std::string why = config_of(text, path, c); !why.empty())
        return why;
    // The id made up here comes from the absolute path, so a relative path or the directory the
    // command was started in does not change it.
    if (!c.client_given)
        c.client_id = client_id_of(absolute_path(path));
    // Sized once before the loop, so each tank is built in place and none moves while the others
    // are added.
    tanks.resize(c.tanks.size());
    for (size_t i = 0; i < c.tanks.size(); ++i) {
        if (std::string why = watched_of(c.tanks[i], tanks[i]); !why.empty())
            return why;
        // Where each key stood is for the config's refusals alone.
        tanks[i].conf.lines.clear();
    }
    // Each tank's config is its watched tank's own from now on.
    c.tanks.clear();
    // clear keeps the vector's capacity; this asks for it to be released too. After load c.tanks
    // is empty, so anything about a tank has to be read from tanks[i].conf.
    c.tanks.shrink_to_fit();
    give_back_memory();
    return "";
}

// What history writes, handed to standard output as it fills: never the
// whole text at once.
struct Out {
    // The writers append here and call spill after each row or leave it to history's last one.
    // Once a write falls short ok stays false: later text is dropped unwritten, so it does not
    // pile up, and history reports the failure at the end.
    std::string text;
    bool ok = true;
    void spill(bool all = false)
    {
        // Less than 65536 bytes stays for a later call. Only spill(true) writes a shorter rest, so
        // without a last one the tail would be lost.
        if (!all && text.size() < (1u << 16))
            return;
        if (ok && !text.empty() && fwrite(text.data(), 1, text.size(), stdout) != text.size())
            ok = false;
        text.clear();
    }
};

// The heading and the rows share their column widths, so a width changed in one must change in the
// other. A row whose values fit is 76 characters with its newline, well within the buffer.
void history_text(const Watched &w, const std::vector<Stored> &rows, Out &o)
{
    std::string &out = o.text;
    char line[200];
    snprintf(line, sizeof line, "%-24s %12s %12s %14s %9s\n", "time", "raw", w.conf.ullage ? "ullage" : "stick",
             w.gallons ? "US gallons" : "litres", "percent");
    out += line;
    for (const Stored &r : rows) {
        snprintf(line, sizeof line, "%-24s %12.3f %12.3f %14.3f %9.3f\n", iso_of(r.time).c_str(), r.raw, r.reading, r.volume,
                 r.percent);
        out += line;
        o.spill();
    }
}

void history_csv(const Watched &w, const std::vector<Stored> &rows, Out &o)
{
    std::string &out = o.text;
    // The heading's names and the row's values are two separate lists, matched by order alone: a
    // column added to one needs its place in the other.
    Csv_row head{out};
    for (const char *name : {"time", "raw", w.conf.ullage ? "ullage" : "stick", w.gallons ? "us_gallons" : "litres", "percent"})
        head.word(name);
    head.end();
    for (const Stored &r : rows) {
        Csv_row row{out};
        row.word(iso_of(r.time).c_str());
        for (double v : {r.raw, r.reading, r.volume, r.percent})
            row.number(v);
        row.end();
        o.spill();
    }
}

void history_json(const Watched &w, const std::vector<Stored> &rows, Out &o)
{
    o.text += "{\"tank\":" + json_string(w.conf.name) + ",\"readings\":[";
    // A flag, because the text cannot tell whether a reading came before: spill may just have
    // emptied it. Two readings give [a,b], none gives [].
    bool first = true;
    for (const Stored &r : rows) {
        Json_object x;
        x.string("time", iso_of(r.time));
        x.number("raw", r.raw);
        x.number(w.conf.ullage ? "ullage" : "stick", r.reading);
        x.number(w.gallons ? "us_gallons" : "litres", r.volume);
        x.number("percent", r.percent);
        if (!first)
            o.text += ',';
        first = false;
        o.text += x.close();
        o.spill();
    }
    o.text += "]}\n";
}

// The deliveries' writers do not spill as they go; their text waits in o.text for the last spill
// in history.
void deliveries_text(const Watched &w, const std::vector<Event> &events, Out &o)
{
    std::string &out = o.text;
    char line[200];
    const char *unit = w.gallons ? "US gallons" : "litres";
    snprintf(line, sizeof line, "%-24s %14s %14s %14s  (%s)\n", "time", "volume", "before", "after", unit);
    out += line;
    for (const Event &e : events) {
        snprintf(line, sizeof line, "%-24s %14.3f %14.3f %14.3f\n", iso_of(e.time).c_str(), e.volume, e.before, e.after);
        out += line;
    }
}

// Takes no tank, so its output names no unit, where the text's heading and the json do.
void deliveries_csv(const std::vector<Event> &events, Out &o)
{
    std::string &out = o.text;
    Csv_row head{out};
    for (const char *name : {"time", "volume", "before", "after"})
        head.word(name);
    head.end();
    for (const Event &e : events) {
        Csv_row row{out};
        row.word(iso_of(e.time).c_str());
        for (double v : {e.volume, e.before, e.after})
            row.number(v);
        row.end();
    }
}

void deliveries_json(const Watched &w, const std::vector<Event> &events, Out &o)
{
    std::string &out = o.text;
    // Gathered apart from the output, so an empty list marks the first event, which gets no comma.
    // No events give "deliveries":[].
    std::string list;
    for (const Event &e : events)
        list += (list.empty() ? "" : ",") + event_json(e);
    Json_object doc;
    doc.string("tank", w.conf.name);
    doc.string("unit", w.gallons ? "gal" : "L");
    doc.member("deliveries", "[" + list + "]");
    out += doc.close() + "\n";
}

int history(const std::string &path, const std::string &name, const std::string &since, const std::string &format,
            bool deliveries)
{
    Config c;
    std::vector<Watched> tanks;
    if (std::string why = load(path, c, tanks); !why.empty()) {
        fprintf(stderr, "dipstick: %s\n", why.c_str());
        return 2;
    }
    // Points into tanks, which therefore must not be resized or destroyed until the output is
    // written.
    const Watched *w = nullptr;
    for (const Watched &t : tanks)
        if (t.conf.name == name)
            w = &t;
    if (!w) {
        fprintf(stderr, "dipstick: --tank: no tank named %s in %s\n", shown(name).c_str(), path.c_str());
        return 2;
    }
    // Stays 0 without --since. A value iso_time refuses as it stands is tried again as a day's
    // start in UTC: 2027-01-03 becomes 2027-01-03T00:00:00Z.
    double from = 0;
    if (!since.empty() && !iso_time(since, from) && !iso_time(since + "T00:00:00Z", from)) {
        fprintf(stderr, "dipstick: --since: must be a date (2027-01-03) or a time (2027-01-03T12:00:00Z), not %s\n",
                shown(since).c_str());
        return 2;
    }
    Store s;
    if (std::string why = store_open(c.store, s, true); !why.empty()) {
        fprintf(stderr, "dipstick: %s\n", why.c_str());
        return 2;
    }
    std::vector<Stored> rows;
    std::vector<Event> events;
    std::string why = deliveries ? store_events(s, name, from, true, events) : store_rows(s, name, from, rows);
    // Closed before the result is looked at, so a failed read closes it too. The rows or events
    // are in memory by now, and the writers need no store.
    store_close(s);
    if (!why.empty()) {
        fprintf(stderr, "dipstick: %s\n", why.c_str());
        return 2;
    }
    // bridge_main lets through only text, csv and json, so whatever is neither csv nor json here
    // is text.
    Out out;
    if (deliveries && format == "csv")
        deliveries_csv(events, out);
    else if (deliveries && format == "json")
        deliveries_json(*w, events, out);
    else if (deliveries)
        deliveries_text(*w, events, out);
    else if (format == "csv")
        history_csv(*w, rows, out);
    else if (format == "json")
        history_json(*w, rows, out);
    else
        history_text(*w, rows, out);
    // Writes what is left under the spill's threshold. The flush after it matters because fwrite
    // may only have filled stdio's buffer, and a full disk may not show until then.
    out.spill(true);
    if (!out.ok || fflush(stdout) != 0) {
        fprintf(stderr, "dipstick: cannot write output: %s\n", strerror(errno));
        return 2;
    }
    return 0;
}

// What a config would watch, a line a tank (and the weather's).
std::string checked(const Config &c, const std::vector<Watched> &tanks)
{
    std::string out = "broker " + c.host + ":" + std::to_string(c.port) + (c.cafile.empty() ? "" : " over TLS") +
                      " as " + c.client_id + ", its topics under " + c.prefix + "/, " +
                      (c.discovery.empty() ? "no discovery" : "discovery under " + c.discovery + "/") + ", store " + c.store +
                      "\n";
    const Weather_config &wc = c.weather;
    // Normals alone give no weather line: it takes a temperature or a forecast topic. The comma
    // comes only between the two when both are set.
    if (!wc.topic.empty() || !wc.forecast_topic.empty())
        out += std::string("weather: ") + (wc.topic.empty() ? "" : "the temperature on " + wc.topic) +
               (wc.topic.empty() || wc.forecast_topic.empty() ? "" : ", ") +
               (wc.forecast_topic.empty() ? "" : "a forecast on " + wc.forecast_topic) +
               (wc.normals.empty() ? "" : ", normals from " + wc.normals) + " (°" + (wc.fahrenheit ? "F" : "C") + ")\n";
    for (const Watched &w : tanks) {
        const char *unit = w.gallons ? "gal" : "L";
        char cap[64];
        snprintf(cap, sizeof cap, "%.1f %s", w.capacity, unit);
        out += w.conf.name + ": " + (w.bulk.request.shape ? w.bulk.request.shape->name : "tank") + " of " + cap + " from " +
               w.conf.tank + ", its " + (w.conf.ullage ? "ullage" : "stick") + " on " + w.conf.topic +
               (w.conf.field.empty() ? "" : " (" + w.conf.field + ")");
        // The capacity is already copied into out, so its buffer can be used again for the low
        // mark.
        if (w.low_given) {
            snprintf(cap, sizeof cap, "%.1f %s", w.low, unit);
            out += std::string(", low at ") + cap;
        }
        // Tells what the config allows, not which model will be fitted: model_of takes degree days
        // only where the weather also explains the use.
        out += std::string(", ") + (w.conf.heats && (!wc.topic.empty() || !wc.forecast_topic.empty()) ? "use by the weather"
                                                                                                       : "use by its recent days") +
               "\n";
    }
    return out;
}

int watch_config(const std::string &path, bool check)
{
    Config c;
    std::vector<Watched> tanks;
    if (std::string why = load(path, c, tanks); !why.empty()) {
        fprintf(stderr, "dipstick: %s\n", why.c_str());
        return 2;
    }
    if (check) {
        // Read here only to be judged, and then dropped, so that a bad normals file fails the
        // check with status 2 as a bad config does.
        std::vector<double> normals;
        std::string text;
        if (!c.weather.normals.empty()) {
            std::string why = file_text(c.weather.normals, c.weather.at + ": normals", text);
            if (why.empty())
                why = normals_of(text, c.weather.normals, c.weather.fahrenheit, normals);
            if (!why.empty()) {
                fprintf(stderr, "dipstick: %s\n", why.c_str());
                return 2;
            }
        }
        std::string out = checked(c, tanks);
        if (fputs(out.c_str(), stdout) < 0 || fflush(stdout) != 0) {
            fprintf(stderr, "dipstick: cannot write output: %s\n", strerror(errno));
            return 2;
        }
        return 0;
    }
    return watch(c, tanks, DIPSTICK_VERSION);
}

} // namespace

int bridge_main(const std::vector<std::string> &args)
{
    CLI::App app{"dipstick's sensor bridge"};
    app.name("dipstick");
    app.require_subcommand(1);
    // The two subcommands share the config variable, which works because exactly one of them is
    // parsed. The format keeps its default of text unless --format is given.
    std::string config, tank, since, format = "text";
    bool check = false, deliveries = false;
    const Command_row &watching = command_row(Command::watch), &stored = command_row(Command::history);
    CLI::App *w = app.add_subcommand(watching.name, watching.help);
    w->add_option("CONFIG", config, "the bridge's config (TOML)")->required();
    w->add_flag("--check", check, "read and judge the config and its tank files, say what it would watch, and end");
    CLI::App *h = app.add_subcommand(stored.name, stored.help);
    h->add_option("CONFIG", config, "the bridge's config (TOML)")->required();
    h->add_option("--tank", tank, "the tank's name in the config")->required();
    h->add_option("--since", since, "from this date or time on (UTC)");
    h->add_option("--format", format, "text, csv or json")->check(CLI::IsMember({"text", "csv", "json"}));
    h->add_flag("--deliveries", deliveries, "the deliveries it found, not the readings");
    // CLI11's parse on a vector takes its arguments from the back, so they go in reversed: watch,
    // a.toml, --check is passed as --check, a.toml, watch.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        // CallForHelp is itself a ParseError, so it has to be caught first; otherwise asking for
        // help would end on standard error with status 2.
        app.parse(reversed);
    } catch (const CLI::CallForHelp &) {
        printf("%s", app.help("", CLI::AppFormatMode::All).c_str());
        return 0;
    } catch (const CLI::ParseError &e) {
        std::string what = e.what();
        fprintf(stderr, "dipstick: %s\n", what.c_str());
        return 2;
    }
    // One subcommand is required, so when it was not watch it was history.
    if (w->parsed())
        return watch_config(config, check);
    return history(config, tank, since, format, deliveries);
}

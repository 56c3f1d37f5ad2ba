// The call as json: a request's text into a call, and its answer, or its
// refusal, back as json text.
#include "call.h"

#include "cells.h"
#include "exact.h"

#include <nlohmann/json.hpp>

#include <cstdlib>

namespace {

using json = nlohmann::json;

// A value as typed: a text as it stands, a number as the shortest text
// that reads back as it; false for anything else.
bool typed_value(const json &v, std::string &out)
{
    if (v.is_string()) {
        out = v.get<std::string>();
        return true;
    }
    if (v.is_number()) {
        out = shortest(v.get<double>());
        return true;
    }
    return false;
}

// A refusal of the request itself, at one of its keys.
Refusal bad_key(const std::string &key, const std::string &why)
{
    Refusal r = refused_none(why);
    r.key = key;
    return r;
}

// The keys a request may have, as a refusal lists them.
std::string known_keys(const Shape *s)
{
    std::vector<std::string> keys = {"command", "ledger"};
    for (int i = 0; s && i < s->dims; ++i)
        keys.push_back(s->dim[i].key);
    for (const Option &o : options)
        keys.push_back(key_of(o));
    for (const std::string &place : head_places())
        keys.push_back(place);
    return either(keys);
}

// The readings in bulk, a list of texts or numbers.
Refusal readings_of(const json &list, const std::string &key, Call &c)
{
    for (const json &v : list) {
        std::string text;
        if (!typed_value(v, text))
            return bad_key(key, "each reading must be a number or a text");
        c.readings.push_back(text);
    }
    c.bulk = true;
    c.ullage = key == key_of(option(Opt::ullage));
    return {};
}

} // namespace

Refusal call_of(const std::string &text, Call &c)
{
    c = Call{};
    // The key whose value is being read, for a number beyond a double's
    // range, which is the value's fault, not the request's.
    std::string at;
    auto keys = [&at](int, json::parse_event_t e, json &parsed) {
        if (e == json::parse_event_t::key)
            at = parsed.get<std::string>();
        return true;
    };
    json req;
    try {
        req = json::parse(text, keys);
    } catch (const json::out_of_range &) {
        return bad_key(at, "a number beyond the range of a double (at most about 1.8e308)");
    } catch (const json::exception &) {
        return bad_key("", "the request is not a json object");
    }
    if (!req.is_object())
        return bad_key("", "the request is not a json object");
    Asked &a = c.asked;
    for (const std::string &place : head_places())
        a.heads.push_back({place, ""});
    std::string command = "fill";
    if (auto it = req.find("command"); it != req.end() && !typed_value(*it, command))
        return bad_key("command", "must be a text");
    const Command_row *cmd = command_named(command);
    if (!cmd || cmd->program[0]) {
        std::vector<std::string> names;
        for (const Command_row &k : commands)
            if (!k.program[0])
                names.push_back(k.name);
        return bad_key("command", (cmd ? "'" + command + "' is the sensor bridge's, not the call's ("
                                       : "unknown command '" + shown(command) + "' (") +
                                      either(names) + ")");
    }
    c.command = cmd->id;
    if (auto it = req.find(key_of(option(Opt::shape))); it != req.end())
        typed_value(*it, a.shape);
    const Shape *s = shape_named(a.shape);
    std::vector<std::string> named(s ? static_cast<size_t>(s->dims) : 0);
    for (auto it = req.begin(); it != req.end(); ++it) {
        const std::string &key = it.key();
        const json &v = *it;
        if (key == "command" || v.is_null())
            continue;
        // A chart is the maker's chart a comparison reads; elsewhere it is
        // a chart-shaped tank's own.
        if (key == "ledger" || (key == key_of(option(Opt::chart)) && c.command == Command::compare)) {
            if (!v.is_string())
                return bad_key(key, "must be the csv's text");
            c.text = v.get<std::string>();
            c.text_name = key;
            continue;
        }
        int dim = -1;
        for (int i = 0; s && i < s->dims; ++i)
            if (key == s->dim[i].key)
                dim = i;
        const Option *o = dim >= 0 ? nullptr : option_keyed(key);
        if (dim < 0 && !o && head_place(key) < 0)
            return bad_key(key, "not an option (" + known_keys(s) + ")");
        if (o && o->id == Opt::dims) {
            if (!v.is_array())
                return bad_key(key, "must be a list of numbers or texts");
            for (const json &d : v) {
                std::string one;
                if (!typed_value(d, one))
                    return bad_key(key, "each must be a number or a text");
                a.dims.push_back(one);
            }
            while (!a.dims.empty() && a.dims.back().empty())
                a.dims.pop_back();   // empty boxes at the end take their defaults
            for (const std::string &d : a.dims)
                if (d.empty())
                    return bad_key(key, "a dimension is empty: only those at the end take their defaults");
            continue;
        }
        if (o && (o->id == Opt::stick || o->id == Opt::ullage) && v.is_array()) {
            if (Refusal bad = readings_of(v, key, c))
                return bad;
            continue;
        }
        if (o && o->value == Value::flag) {   // true or false
            if (!v.is_boolean())
                return bad_key(key, "must be true or false");
            a.*o->field = v.get<bool>() ? "yes" : "";
            continue;
        }
        std::string value;
        if (!typed_value(v, value))
            return bad_key(key, "must be a number or a text");
        if (value.empty())   // as the command line refuses one
            return bad_key(key, "an empty value");
        if (dim >= 0)
            named[static_cast<size_t>(dim)] = value;
        else if (o && o->id == Opt::tank)
            continue;   // read below, after what the request gives itself
        else if (o && o->field)
            a.*o->field = value;
        else if (o)
            return bad_key(key, "not an option of a request");
        else
            for (auto &[place, head] : a.heads)
                if (place == key)
                    head = value;
    }
    // Dimensions by name, in order, those left out before a given one at
    // their defaults.
    if (a.dims.empty()) {
        size_t last = 0;
        for (size_t i = 0; i < named.size(); ++i)
            if (!named[i].empty())
                last = i + 1;
        for (size_t i = 0; i < last; ++i)
            a.dims.push_back(named[i].empty() ? shortest(s->dim[i].def) : named[i]);
    }
    // A chart given as text in the request is known by its key.
    if (!a.chart.empty() && a.chart_name.empty())
        a.chart_name = key_of(option(Opt::chart));
    if (auto it = req.find(key_of(option(Opt::tank))); it != req.end() && !it->is_null()) {
        if (!it->is_string())
            return bad_key(it.key(), "must be a tank file's text");
        if (Refusal bad = tank_file(it->get<std::string>(), "tank file", a, c.from))
            return bad;
    }
    return {};
}

std::string refusal_json(const Refusal &r, const Shape *shape)
{
    Json_object e;
    std::string place;
    bool tank_file = !r.origin.empty() && r.at != Place::file && r.line == 0;
    if (tank_file)
        place = key_of(option(Opt::tank));   // what a tank file gave
    else if (r.at == Place::shape)
        place = key_of(option(Opt::shape));
    else if (r.at == Place::dim)
        place = key_of(option(Opt::dims));
    else if (r.at == Place::head)
        place = head_places()[static_cast<size_t>(r.index)];
    else if (r.at == Place::option)
        place = key_of(option(r.opt()));
    else if (r.at == Place::file)
        place = r.line > 0 ? "ledger" : key_of(option(Opt::tank));
    else
        place = r.key;
    e.string("place", place);
    if (r.at == Place::dim && r.index >= 0) {
        e.member("dim", std::to_string(r.index));
        if (shape)
            e.string("label", shape->dim[r.index].label);
    }
    if (tank_file) {
        e.string("key", r.key);
        size_t colon = r.origin.rfind(':');
        if (colon != std::string::npos)
            e.member("line", std::to_string(std::atol(r.origin.c_str() + colon + 1)));
    }
    if (r.line > 0)
        e.member("line", std::to_string(r.line));
    if (!r.column.empty())
        e.string("column", r.column);
    if (r.with != Opt::none)
        e.string("with", key_of(option(r.with)));
    e.string("why", spelled(r.why, key_of));   // an option it names as the request's key
    Json_object j;
    j.member("error", e.close());
    return j.close() + "\n";
}

namespace {


} // namespace

std::string call(const std::string &request)
{
    Call c;
    if (Refusal bad = call_of(request, c))
        return refusal_json(bad, nullptr);
    std::string format = lowered(c.asked.format);
    bool json_out = format.empty() || format == "json";
    if (json_out)
        c.asked.format = "json";
    std::string out;
    Answered more;
    if (Refusal bad = answer(c, to_string_sink(out), more))
        return refusal_json(bad, shape_named(c.asked.shape));
    if (json_out)
        return out;
    Json_object j;   // text or csv, as the command line writes it, in the answer
    j.string("text", out);
    return j.close() + "\n";
}

#include "csv.h"

#include "exact.h"

#include <algorithm>
#include <cstdio>

namespace {

std::string trimmed(const std::string &s)
{
    size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

// The record that begins at text[at]: its fields, and where the next one
// begins (past its line end). False, with why, where a quote is left open
// or a quoted field has more after its closing quote.
bool record(const std::string &text, size_t &at, std::vector<std::string> &fields, long &ends, std::string &why)
{
    fields.assign(1, "");
    bool quoted = false, was_quoted = false;
    std::string raw;
    ends = 0;
    auto close = [&] {
        fields.back() = was_quoted ? raw : trimmed(raw);
        raw.clear();
        was_quoted = false;
    };
    while (at < text.size()) {
        char c = text[at++];
        if (quoted) {
            if (c == '"' && at < text.size() && text[at] == '"') {
                raw += '"';
                ++at;
            } else if (c == '"') {
                quoted = false;
            } else {
                if (c == '\n' || (c == '\r' && !(at < text.size() && text[at] == '\n')))
                    ++ends;
                raw += c;
            }
            continue;
        }
        if (c == '"' && trimmed(raw).empty() && !was_quoted) {
            quoted = was_quoted = true;
            raw.clear();
        } else if (c == ',') {
            close();
            fields.emplace_back();
        } else if (c == '\n' || c == '\r') {
            if (c == '\r' && at < text.size() && text[at] == '\n')
                ++at;
            ++ends;
            break;
        } else if (was_quoted && c != ' ' && c != '\t') {
            why = "text after a quoted field's closing quote";
            return false;
        } else {
            raw += c;
        }
    }
    if (quoted) {
        why = "a quote that is never closed";
        return false;
    }
    close();
    return true;
}

bool blank(const std::vector<std::string> &fields)
{
    return fields.size() == 1 && fields[0].empty();
}

// A control character other than a tab, outside quotes or in them: no
// csv a person keeps holds one.
std::string control_in(const std::vector<std::string> &fields)
{
    for (const std::string &f : fields)
        for (char c : f) {
            unsigned char u = static_cast<unsigned char>(c);
            if ((u < 0x20 && c != '\t' && c != '\n' && c != '\r') || u == 0x7f) {
                char x[8];
                std::snprintf(x, sizeof x, "\\x%02x", u);
                return std::string("a control character (") + x + ") in the line";
            }
        }
    return "";
}

} // namespace

Refusal csv_fields(const std::string &line, const std::string &name, std::vector<std::string> &fields)
{
    size_t at = 0;
    long ends = 0;
    std::string why;
    if (!record(line, at, fields, ends, why) || at < line.size())
        return refused_at(name, 1, "", why.empty() ? "a line end in the line" : why);
    return {};
}

Refusal csv_table(const std::string &text, const std::string &name, Csv_table &t)
{
    t = Csv_table{};
    size_t at = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    long line = 1;
    std::vector<std::string> fields;
    while (at < text.size()) {
        long ends = 0, here = line;
        std::string why;
        if (!record(text, at, fields, ends, why))
            return refused_at(name, here, "", why);
        line += ends;
        if (blank(fields))
            continue;
        if (std::string bad = control_in(fields); !bad.empty())
            return refused_at(name, here, "", bad);
        if (t.names.empty()) {
            t.names = fields;
            t.header_line = here;
            continue;
        }
        if (fields.size() != t.names.size())
            return refused_at(name, here, "", std::to_string(fields.size()) + " fields, not " +
                                                 std::to_string(t.names.size()) + " as the header has");
        t.rows.push_back(fields);
        t.lines.push_back(here);
    }
    return {};
}

Refusal csv_columns(const Csv_table &t, const std::string &name, const std::vector<std::string> &known,
                    const std::vector<std::string> &needed, std::vector<int> &at)
{
    at.assign(known.size(), -1);
    for (size_t i = 0; i < t.names.size(); ++i) {
        std::string n = lowered(t.names[i]);
        auto it = std::find(known.begin(), known.end(), n);
        if (it == known.end())
            return refused_at(name, t.header_line, shown(t.names[i]),
                              "not a column of this file (" + listed(known) + ")");
        size_t k = static_cast<size_t>(it - known.begin());
        if (at[k] >= 0)
            return refused_at(name, t.header_line, n, "named twice");
        at[k] = static_cast<int>(i);
    }
    for (const std::string &n : needed)
        if (at[static_cast<size_t>(std::find(known.begin(), known.end(), n) - known.begin())] < 0)
            return refused_at(name, t.header_line, n, "a column it needs (" + listed(needed) + ")");
    return {};
}

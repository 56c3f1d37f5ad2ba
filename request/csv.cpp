/*
 * Splits csv text into fields and matches a header's names to the columns a caller knows. record
 * does the splitting for both csv_fields, which takes a single line, and csv_table, which takes
 * the first record that is not blank as the header and holds the others to its width, blank ones
 * skipped. csv_columns works on the filled table, so it comes after csv_table; what it gives back
 * are indexes into the rows. Refusals name the line where the record begins.
 */
#include "csv.h"

#include "exact.h"

#include <algorithm>
#include <cstdio>

namespace {

// The record that begins at text[at]: its fields (their room reused), and
// where the next one begins (past its line end), with the line ends it
// held. False, with why, where a quote is left open or a quoted field has
// more after its closing quote.
bool record(const std::string &text, size_t &at, std::vector<std::string> &fields, long &ends, std::string &why)
{
    size_t count = 0;
    ends = 0;
    const size_t size = text.size();
    while (true) {
        if (++count > fields.size())
            fields.emplace_back();
        std::string &field = fields[count - 1];
        size_t from = at;
        while (from < size && (text[from] == ' ' || text[from] == '\t'))
            ++from;
        size_t end;
        if (from < size && text[from] == '"') {   // quoted: quotes doubled, line ends kept
            field.clear();
            size_t i = from + 1;
            for (;; ++i) {
                if (i >= size) {
                    why = "a quote that is never closed";
                    return false;
                }
                char c = text[i];
                // A doubled quote is one quote of the field: "5"" pipe" gives 5" pipe. Only a
                // quote with no second one after it closes.
                if (c == '"' && i + 1 < size && text[i + 1] == '"') {
                    field += '"';
                    ++i;
                } else if (c == '"') {
                    break;
                } else {
                    // Line ends inside quotes count too, or the numbers of later lines would fall
                    // behind; CR LF counts once, at its LF.
                    if (c == '\n' || (c == '\r' && !(i + 1 < size && text[i + 1] == '\n')))
                        ++ends;
                    field += c;
                }
            }
            end = i + 1;
            while (end < size && (text[end] == ' ' || text[end] == '\t'))
                ++end;
            if (end < size && text[end] != ',' && text[end] != '\r' && text[end] != '\n') {
                why = "text after a quoted field's closing quote";
                return false;
            }
        } else {
            end = text.find_first_of(",\r\n", from);
            if (end == std::string::npos)
                end = size;
            size_t last = end;
            while (last > from && (text[last - 1] == ' ' || text[last - 1] == '\t'))
                --last;
            field.assign(text, from, last - from);
        }
        // A comma at the end of a line still opens a field: "a," is two fields, the second empty.
        if (end < size && text[end] == ',') {
            at = end + 1;
            continue;
        }
        at = end;
        if (at < size) {   // a line end: CR LF, LF or CR
            at += text[at] == '\r' && at + 1 < size && text[at + 1] == '\n' ? 2u : 1u;
            ++ends;
        }
        // fields is reused from record to record, so what a longer one left over is cut off here.
        fields.resize(count);
        return true;
    }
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
            // Unsigned, since a plain char may be signed and the bytes of UTF-8 letters would then
            // fall below 0x20.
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
    // A line end that closes the line is let through; text after it is refused.
    if (!record(line, at, fields, ends, why) || at < line.size())
        return refused_at(name, 1, "", why.empty() ? "a line end in the line" : why);
    return {};
}

Refusal csv_table(const std::string &text, const std::string &name, Csv_table &t)
{
    t = Csv_table{};
    // A UTF-8 byte order mark is passed over, or it would become part of the first column's name.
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
                    const std::vector<std::string> &needed, std::vector<int> &at,
                    const std::vector<std::string> &skipped, const std::string &why)
{
    // at runs parallel to known: at[k] is the index of known[k] in a row, -1 where the header
    // lacks it. Header names are lowered before the search, so known and skipped must be in lower
    // case.
    at.assign(known.size(), -1);
    for (size_t i = 0; i < t.names.size(); ++i) {
        std::string n = lowered(t.names[i]);
        if (std::find(skipped.begin(), skipped.end(), n) != skipped.end())
            continue;
        auto it = std::find(known.begin(), known.end(), n);
        if (it == known.end())
            return refused_at(name, t.header_line, shown(t.names[i]),
                              why.empty() ? "not a column of this file (" + listed(known) + ")" : why);
        size_t k = static_cast<size_t>(it - known.begin());
        if (at[k] >= 0)
            return refused_at(name, t.header_line, n, "named twice");
        at[k] = static_cast<int>(i);
    }
    // Each needed name must be in known as well, or the index would lie past the end of at.
    for (const std::string &n : needed)
        if (at[static_cast<size_t>(std::find(known.begin(), known.end(), n) - known.begin())] < 0)
            return refused_at(name, t.header_line, n, "a column it needs (" + listed(needed) + ")");
    return {};
}

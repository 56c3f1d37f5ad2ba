// What the page asks of the core: each request read by the call's
// reader, judged and computed as the call does, and written by the
// page's writers.
#include "page.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace {

using json = nlohmann::json;

// What a request asks, read by the call's reader (a tank file's text in
// it read; what the request gives itself wins), and, where r is given,
// judged into it (a ledger's tank without the product's options, which
// its rows take): "" or the refusal's json, every refusal in it.
std::string asked_in(const std::string &request, Call &c, Request *r, bool books = false)
{
    // A fault in the tank file's text is passed on whole, so its place there survives; one in the
    // request itself needs only its key and reason. No shape goes with it, as the tank is not
    // judged yet.
    if (Refusal bad = call_of(request, c))
        return bad.at == Place::file ? page_refused({bad}, nullptr) : page_refusal(bad.key, bad.why);
    if (!r)
        return "";
    Refusals all = judged(books ? without_product(c.asked) : c.asked, *r);
    if (all.empty())
        return "";
    for (Refusal &no : all)
        no = from_file(no, c.asked, c.from);
    return page_refused(all, shape_named(c.asked.shape));
}

// A request's object, or null for text that is no json object.
json object_of(const std::string &text)
{
    // The false turns exceptions off: bad text comes back as a discarded value, tested next,
    // instead of throwing.
    json j = json::parse(text, nullptr, false);
    return j.is_discarded() || !j.is_object() ? json(nullptr) : j;
}

Held *held_at(Session &p, double handle)
{
    // The pointer is borrowed: the session's map owns the tank, and page_close destroys it.
    auto it = p.held.find(handle);
    return it == p.held.end() ? nullptr : it->second.get();
}

// The page holds a worksheet whole, its rows and their texts: a phone's
// memory sets how many days it takes, not the books.
constexpr long page_days_most = 100000;

std::string ledger_answer(const std::string &csv, const Asked &a, const Request &r, const json &whole)
{
    // Newlines, plus one for a last line without its own: "a\nb" has one newline and counts 2
    // lines, so 1 day once the header is taken off. An empty text counts 0 and passes on to
    // ledger_of.
    long lines = static_cast<long>(std::count(csv.begin(), csv.end(), '\n')) + (csv.empty() || csv.back() == '\n' ? 0 : 1);
    if (lines - 1 > page_days_most)
        return page_refusal("ledger", "too many days for this page: at most 100,000 (the command line takes any number)");
    Ledger l;
    if (Refusal bad = ledger_of(csv, "ledger", a, r, l))
        return page_refused({bad}, r.shape);
    Fit f;
    Refusal unfitted;
    bool fitted = whole.value("fit", false);
    // The fit reads the csv again rather than l, and its refusal does not refuse the ledger: the
    // worksheet is still written, with the reason beside it.
    if (fitted)
        unfitted = fit_of(csv, "ledger", a, r, f);
    // The leak rate the days show, where asked and there are days enough.
    Leak k;
    // leak_of returns a refusal, so the negation means it succeeded. Unlike the fit's, its reason
    // is dropped.
    bool leaked = whole.value("leak", false) && !leak_of(l, a, r, k);
    return page_ledger(r, l, whole.value("rows", true), fitted && !unfitted ? &f : nullptr, unfitted ? &unfitted : nullptr,
                       leaked ? &k : nullptr);
}

} // namespace

std::string page_answer_to(Session &p, const std::string &request, bool whole)
{
    // Cleared before anything can be refused, so that a failed request does not leave the previous
    // table to be shown as its own.
    if (!whole)
        p.kept = false;
    Call c;
    Request r;
    if (std::string no = asked_in(request, c, &r); !no.empty())
        return no;
    Report fill, table;
    if (Refusal no = report_of(r, Kind::fill, fill))
        return page_refused({no}, r.shape);
    if (Refusal no = report_of(r, table_kind(r), table))
        return page_refused({no}, r.shape);
    std::string out = page_answer(r, fill, table, plot(r.tank, 200), whole);
    if (!whole) {
        // The answer above was written from table, so it may be moved away only now; kept is set
        // last, once both request and table are in place.
        p.request = r;
        p.table = std::move(table);
        p.kept = true;
    }
    return out;
}

std::string page_rows_of(const Session &p, double from, double count)
{
    // Negative and NaN values both fail these comparisons, which keeps them from the casts below,
    // where converting them to size_t would be undefined.
    bool some = p.kept && from >= 0 && count >= 0;
    return page_rows(some ? &p.request : nullptr, some ? &p.table : nullptr, static_cast<size_t>(some ? from : 0),
                     static_cast<size_t>(some ? count : 0));
}

std::string page_csv_of(const Session &p)
{
    return p.kept ? report_text(p.request, p.table, Format::csv) : "";
}

std::string page_csv_part_of(const Session &p, double from, double count)
{
    std::string out;
    if (p.kept && from >= 0 && count >= 0)
        csv_rows(out, p.request, p.table, static_cast<size_t>(from), static_cast<size_t>(count));
    return out;
}

std::string page_table_of(const std::string &request)
{
    // No session is taken, so a table kept by page_answer_to stays as it was.
    Call c;
    Request r;
    if (std::string no = asked_in(request, c, &r); !no.empty())
        return no;
    Report table;
    if (Refusal no = report_of(r, table_kind(r), table))
        return page_refused({no}, r.shape);
    return page_table(r, table);
}

std::string page_describe_of(const std::string &request)
{
    Call c;
    Request r;
    if (std::string no = asked_in(request, c, &r); !no.empty())
        return no;
    // The name the request gives wins over the tank file's.
    return page_tank_file(tank_file_text(r, c.asked.name.empty() ? c.from.name : c.asked.name));
}

std::string page_asked_of(const std::string &request)
{
    // With nullptr the request is read but not judged, so a tank whose sizes would be refused can
    // still fill the form.
    Call c;
    if (std::string no = asked_in(request, c, nullptr); !no.empty())
        return no;
    return page_asked(c.asked, c.from);
}

std::string page_books_of(const std::string &request)
{
    json whole = object_of(request);
    if (whole.is_null() || !whole["request"].is_object())
        return page_refusal("", "give the request");
    // Asked with contains, before any whole["ledger"]: indexing a missing key would insert it as
    // null, and each delivery would then look like a ledger.
    bool ledger = whole.contains("ledger");
    // A ledger's temperatures are its rows': its tank is judged without
    // the product's options, which its rows take.
    Call c;
    Request r;
    // The reader takes text, so the inner object is written out again for it.
    if (std::string no = asked_in(whole["request"].dump(), c, &r, ledger); !no.empty())
        return no;
    if (ledger) {
        if (!whole["ledger"].is_string())
            return page_refusal("ledger", "must be the ledger's csv text");
        return ledger_answer(whole["ledger"].get_ref<const std::string &>(), c.asked, r, whole);
    }
    Delivery d;
    if (Refusal bad = delivery_of(c.asked, r, d))
        return page_refused({bad}, r.shape);
    return page_delivery(r, d);
}

std::string page_correction_of(const std::string &request)
{
    Call c;
    if (Refusal bad = call_of(request, c))
        return page_refusal(bad.key, bad.why);
    const Asked &a = c.asked;
    // Stops at the first option given that does not belong to a product; water is refused whatever
    // its commands say.
    for (const Option &o : options)
        if (given(a, o.id) && (!(o.commands & on_product) || o.id == Opt::water))
            return page_refusal(key_of(o), "not an option of a product");
    Product p;
    if (Refusals no = product_alone(a, p); !no.empty())
        return page_refused(no, nullptr);
    return page_correction(p);
}

std::string page_convert_of(const std::string &request)
{
    json req = object_of(request);
    if (req.is_null() || !req["texts"].is_array() || !req["from"].is_string() || !req["to"].is_string())
        return page_refusal("", "give texts, from and to");
    const Unit *from = unit_named(req["from"].get<std::string>()), *to = unit_named(req["to"].get<std::string>());
    json texts = json::array(), values = json::object();
    // An entry that is not a text passes through unchanged, so the answers keep the places of the
    // questions: "2", null, "3" still has null second.
    for (const json &t : req["texts"])
        texts.push_back(t.is_string() ? json(converted(t.get<std::string>(), from, to)) : t);
    if (auto it = req.find("values"); it != req.end() && it->is_object())
        for (auto &[key, v] : it->items())
            values[key] = v.is_string() ? json(converted_as(key, v.get<std::string>(), from, to)) : v;
    // Each element is a pair led by a string, which is why nlohmann builds an object from these
    // braces and not an array.
    return json{{"ok", true}, {"texts", texts}, {"values", values}}.dump();
}

std::string page_open_of(Session &p, const std::string &request)
{
    Call c;
    // Only read here, since held_of does the judging.
    if (std::string no = asked_in(request, c, nullptr); !no.empty())
        return no;
    auto h = std::make_unique<Held>();
    if (Refusals no = held_of(c.asked, c.from, *h); !no.empty())
        return page_refused(no, shape_named(c.asked.shape));
    // The count starts at 0, so the first handle is 1. Closing does not lower it, so a closed
    // handle is not given to a later tank. The description must be written before h is moved into
    // the map.
    std::string out = page_opened(++p.handles, h->request, h->columns);
    p.held[p.handles] = std::move(h);
    return out;
}

std::string page_fill_at(Session &p, double handle, const std::string &stick, const std::string &ullage)
{
    Held *h = held_at(p, handle);
    if (!h)
        return page_refusal("", "no such tank: it was closed");
    const Request &r = h->request;
    double reading = 0;
    if (Refusal no = reading_in(r, stick, ullage, reading))
        return page_refused({no}, r.shape);
    Row at = fill_row(r, reading, &h->solver->kept);
    // Checked before writing, because json has no way to spell an infinite or NaN number.
    if (!finite_row(h->columns, at))
        return page_refusal("", not_finite);
    return page_fill(h->columns, at);
}

const double *page_fill_number(Session &p, double handle, double reading)
{
    Held *h = held_at(p, handle);
    // The caller must read the values before filling this tank by number again or closing it, as
    // both affect the buffer.
    return h && held_values(*h, reading) ? h->values.data() : nullptr;
}

double page_reading_of(Session &p, double handle, double fraction)
{
    Held *h = held_at(p, handle);
    double reading = NAN;
    // A true result from held_reading is a refusal; NaN is all the caller sees of it, or of an
    // unknown handle.
    if (!h || held_reading(*h, fraction, reading))
        return NAN;
    return reading;
}

void page_close(Session &p, double handle)
{
    // Erasing a handle that is not in the map does nothing, so closing twice is harmless.
    p.held.erase(handle);
}

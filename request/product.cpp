// The product in the tank: the water under it, found on the stick with
// water-finding paste, comes off its volume; its temperature and density
// give the factor to the base temperature (15 °C or 60 °F) that fuel is
// bought, sold and taxed at, and the net volume and the mass.
#include "rows.h"

#include "exact.h"
#include "typed.h"
#include "vcf.h"

#include <cmath>

namespace {

struct Product_name {
    const char *name;
    Commodity is;
    const char *words;
};
const Product_name products[] = {
    {"crude", Commodity::crude, "crude oil"},
    {"refined", Commodity::refined, "refined products"},
    {"lube", Commodity::lube, "lubricating oil"},
};

// A temperature as typed: a number with C or F after it, or in the unit
// given apart.
std::string temperature_of(const Asked &a, double &t, bool &celsius)
{
    std::string text = a.temperature, unit = lowered(a.temperature_unit);
    std::string low = lowered(text);
    if (!low.empty() && (low.back() == 'c' || low.back() == 'f')) {
        unit = low.substr(low.size() - 1);
        text = text.substr(0, text.size() - 1);
    }
    if (unit.empty())
        return "give its unit: 15C or 59F (or " + named(Opt::temperature_unit) + " C or F)";
    if (unit != "c" && unit != "f")
        return "the unit must be C or F, not " + shown(a.temperature_unit);
    celsius = unit == "c";
    return read_plain(text, t);
}

double read_rd(const std::string &text)
{
    double rd = 0;
    read_plain(text, rd);
    return rd;
}

} // namespace

std::vector<std::string> product_names()
{
    std::vector<std::string> v;
    for (const Product_name &p : products)
        v.push_back(p.name);
    return v;
}

std::vector<std::string> base_names() { return {"15C", "60F"}; }

namespace {

// The water's reading under the product: judged as a reading, and at most
// the product's own.
void water_of(const Asked &a, Request &r, Refusals &no)
{
    Product &p = r.product;
    if (a.water.empty())
        return;
    double w;
    if (Refusal bad = reading_in(r, a.water, "", w)) {
        bad.at = Place::option;
        bad.index = static_cast<int>(Opt::water);
        no.push_back(bad);
    } else if (!r.defaulted && w > r.stick) {
        no.push_back(refused(Opt::water, "must be at most the reading " + shortest(r.stick) + ", not " + shown(a.water)));
    } else {
        p.water_given = true;
        p.water = w;
        p.water_fraction = fill_fraction(r.tank, level_at(r, w));
    }
}

// What the product is, as its tables know it (refined products unless
// named), and in words.
Refusal commodity_of(const Asked &a, Commodity &c, const char *&words)
{
    c = Commodity::refined;
    words = "refined products";
    if (a.product.empty())
        return {};
    const Product_name *found = nullptr;
    for (const Product_name &n : products)
        if (lowered(a.product) == n.name)
            found = &n;
    if (!found)
        return refused(Opt::product, "unknown product '" + shown(a.product) + "' (" + either(product_names()) + ")");
    c = found->is;
    words = found->words;
    return {};
}

// What the product's weight is given by: a coefficient (a special liquid
// then), an API gravity, a relative density (as its gravity) or a density
// at 15 °C; one of them is needed.
Refusal weight_of(const Asked &a, Commodity &c, const char *&words, double &density, double &api, double &alpha)
{
    density = api = alpha = 0;
    if (!a.alpha.empty()) {
        if (std::string why = read_plain(a.alpha, alpha); !why.empty())
            return refused(Opt::alpha, why);
        c = Commodity::special;
        words = "a special liquid";
    } else if (!a.api.empty()) {
        if (std::string why = read_plain(a.api, api); !why.empty())
            return refused(Opt::api, why);
    } else if (!a.relative_density.empty()) {
        double rd;
        if (std::string why = read_plain(a.relative_density, rd); !why.empty())
            return refused(Opt::relative_density, why);
        if (!(rd > 0))
            return refused(Opt::relative_density, "must be more than 0, not " + shown(a.relative_density));
        api = 141.5 / rd - 131.5;   // for the 1980 tables, which take the gravity
    } else if (!a.density.empty()) {
        if (std::string why = read_plain(a.density, density); !why.empty())
            return refused(Opt::density, why);
    } else {
        return refused(Opt::density, "give the product's density at 15 °C (or " + named(Opt::api) + " or " +
                                         named(Opt::alpha) + ")");
    }
    return {};
}

} // namespace

void judge_product(const Asked &a, Request &r, Refusals &no)
{
    Product &p = r.product;
    water_of(a, r, no);
    bool asks = !a.density.empty() || !a.api.empty() || !a.relative_density.empty() || !a.alpha.empty() || !a.product.empty() || !a.base.empty() ||
                !a.tables.empty() || !a.temperature_unit.empty();
    if (a.temperature.empty()) {
        if (asks)
            no.push_back(refused(Opt::temperature, "give the product's temperature for its net volume"));
        return;
    }
    double t = 0;
    bool celsius = true;
    if (std::string why = temperature_of(a, t, celsius); !why.empty()) {
        no.push_back(refused(Opt::temperature, why));
        return;
    }
    Commodity c;
    const char *words;
    double density, api, alpha;
    if (Refusal bad = commodity_of(a, c, words))
        return no.push_back(bad);
    if (Refusal bad = weight_of(a, c, words, density, api, alpha))
        return no.push_back(bad);
    // A gravity or a relative density is at 60 °F; the density itself, at 15 °C.
    bool at60 = !a.api.empty() || (!a.relative_density.empty() && a.alpha.empty());
    double rho60_in = !a.api.empty() ? api_density(api) : at60 ? read_rd(a.relative_density) * water_60f : 0;
    std::string base = lowered(a.base.empty() ? (at60 ? "60F" : "15C") : a.base);
    if (base != "15c" && base != "60f")
        return no.push_back(refused(Opt::base, "must be " + either(base_names()) + ", not " + shown(a.base)));
    bool metric = base == "15c";
    bool old = false;
    if (!a.tables.empty()) {
        if (a.tables != "2004" && a.tables != "1980")
            return no.push_back(refused(Opt::tables, "must be 2004 or 1980, not " + shown(a.tables)));
        old = a.tables == "1980";
    }
    double tc = celsius ? t : (t - 32) / 1.8, tf = celsius ? 1.8 * t + 32 : t;
    Correction k;
    if (old) {
        // The 1980 tables: 54 from a density at 15 °C, 6 from an API gravity.
        if (metric && !at60)
            k = table54_1980(density, tc, c, alpha);
        else if (!metric && a.density.empty())
            k = table6_1980(api, tf, c, alpha);
        else
            return no.push_back(refused(Opt::tables, "the 1980 tables take a density at 15 °C to 15 °C (54) and an "
                                                     "API gravity to 60 °F (6)"));
        p.density = metric ? density : k.rho60;
    } else if (metric) {
        if (at60) {   // to 15 °C from 60 °F: the factor there over the factor at 59 °F
            Correction at = at_60f(rho60_in, tf, 0, c), at15 = at_60f(rho60_in, 59, 0, c);
            k = at;
            if (k.error.empty()) {
                k.ctpl = round_to(at.ctl / at15.ctl, 0.00001);
                p.density = k.rho60 * at15.ctl;
            }
        } else {
            // A special liquid's factor is its coefficient's alone: any
            // density carries it through.
            k = at_metric(c == Commodity::special && density == 0 ? 1000 : density, 15, tc, 0, c, alpha);
            p.density = density;
        }
    } else {
        double rho60 = rho60_in;
        if (!a.density.empty()) {   // from 15 °C to 60 °F
            Correction from15 = from_observed(density, 59, 0, c, 0, "the density at 15 °C");
            if (!from15.error.empty())
                return no.push_back(refused(Opt::density, from15.error));
            rho60 = from15.rho60;
        }
        k = at_60f(c == Commodity::special && rho60 == 0 ? 1000 : rho60, tf, 0, c, alpha);
        p.density = rho60;
    }
    if (!k.error.empty())
        return no.push_back(refused(k.fault == Fault::temperature ? Opt::temperature
                                    : !a.alpha.empty() ? Opt::alpha : !a.api.empty() ? Opt::api
                                    : at60 ? Opt::relative_density : Opt::density,
                                    k.error));
    if (c == Commodity::special)
        p.density = !a.density.empty() ? density : 0;
    p.corrected = true;
    p.ctl = k.ctpl;
    p.base = metric ? "15 °C" : "60 °F";
    p.basis = std::string(old ? "1980 tables" : "API MPMS 11.1-2004") + ", " + words;
}

void product_row(const Request &r, Row &row)
{
    const Product &p = r.product;
    if (!p.water_given && !p.corrected)
        return;
    row.water = p.water_given ? r.volumes.capacity * p.water_fraction : 0;
    row.product = row.volume - row.water;
    row.ctl = p.ctl;
    row.net = row.product * p.ctl;
    // kg: litres over 1000, times kg/m³.
    row.mass = p.corrected && p.density > 0 && r.volumes.unit ? row.net * r.volumes.unit->litres / 1000 * p.density : 0;
}

Asked without_product(Asked a)
{
    for (const Option &o : options)
        if (o.field && (o.commands & on_product) && !(o.commands & on_tank & ~on_product))
            (a.*o.field).clear();
    return a;
}

bool given(const Asked &a, Opt o)
{
    const Option &row = option(o);
    if (o == Opt::dims)
        return !a.dims.empty();
    return row.field && !(a.*row.field).empty();
}

bool product_given(const Asked &a)
{
    for (const Option &o : options)
        if ((o.id == Opt::density || o.excludes[0] == Opt::density || o.excludes[1] == Opt::density) && given(a, o.id))
            return true;
    return false;
}

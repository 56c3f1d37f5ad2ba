// The books of a tank: a delivery checked by the tank's own dips against
// its ticket, and the daily reconciliation of what the stick shows with
// what was delivered and sold, period by period against an allowance.
#pragma once
#include "rows.h"

#include <string>
#include <vector>

// The books' volumes: litres or US gallons.
struct Books_unit {
    const char *name;    // "litres", "US gallons"
    const char *short_name;   // "L", "gal"
    double litres;       // in one
};

// The unit asked (--volumes), or litres for metric lengths and US gallons
// for inches and feet; a refusal where the lengths have no unit.
Refusal books_unit(const Asked &a, const Request &r, Books_unit &u);

// A delivery: the volumes at the dips before and after, what the dips say
// was delivered (and at the base temperature where a temperature is
// given), and the ticket's volume with the difference.
struct Delivery {
    Books_unit unit;
    double before, after;        // the readings
    double at_before, at_after;  // the volumes there
    double delivered;
    bool net;
    double delivered_net;
    bool ticketed;
    double ticket, difference, percent;
};
Refusal delivery_of(const Asked &a, const Request &r, Delivery &d);

// A ledger's day and its period.
struct Ledger_row {
    std::string date;
    long day;                    // days since 1970-01-01
    double stick, water;         // the readings
    double volume, water_volume; // the product's volume at the stick, the water's
    double opening, delivered, sold, book, over_short, cumulative;
    bool first;                  // the ledger's first day: its opening stock
    bool recalibrated;           // the meters were recalibrated that day
    std::string flags;           // the water above its limit, or rising
};
struct Period {
    std::string start, end;
    double flow_through, allowance, cumulative;
    bool pass, repeated;
    bool water_entering = false;   // the water rose in it beyond the stick's resolution: it fails
    bool within = false;           // its over or short within its allowance
    std::string month;             // YYYY-MM, where the periods are calendar months (as leak --by month names them)
};
struct Ledger {
    Books_unit unit;
    std::string rule;            // the allowance in words
    std::vector<Ledger_row> rows;
    std::vector<Period> periods;
    std::vector<long> recalibrations;   // the days the meters were recalibrated, in order
    double capacity = 0;                // the tank's, in the books' unit
    double water_limit = 0;             // water on the stick above this is flagged, in the lengths' unit
};

// Reads a ledger's csv (a header naming the columns date, stick,
// delivered and sold, and water, temperature and ticket_temperature if
// kept; one row a day, dates in order) and works out its worksheet. A
// refusal names the line and the column; nothing is worked out then.
Refusal ledger_of(const std::string &csv, const std::string &name, const Asked &a, const Request &r, Ledger &l);

// The leak rate the ledger's days show, by weighted least squares over
// the runs of days between deliveries (a delivery's ticket stays out of
// the trend): a leak (a loss an hour), the meters' proportional error (a
// share of what was sold) and, where the surface changes with the level,
// the chart's error from a stick zero that is off; each reading's own
// error weighed with the meters' own scatter, which adds up over a run;
// the standard error from the residuals, no less than the readings' own
// rounding gives; the smallest leak it detects with probability 0.95 at a
// false alarm rate of 0.05, against a threshold of half the rate to
// detect (0.2 US gallons an hour unless given, in the books' unit an
// hour); and the verdict by the rule as written: fail where the rate
// reaches the threshold; pass where it is below it and the smallest leak
// detected is no more than the rate to detect; else inconclusive, with
// the reason in words. Where the smallest leak detected is more than the
// rate to detect, a rate past the threshold fails only where it is also a
// loss beyond its own error (one-sided at 0.95). The meters' error is held within a tolerance (a
// prior about 0: 0.5 % unless asked), fitted freely, or known as a factor.
enum class Verdict { pass, fail, inconclusive };
struct Leak {
    Books_unit unit;
    int days;                     // without a delivery
    double rate, standard_error;  // an hour
    double meter, meter_error;    // the meters' share of what was sold, and its standard error
    double detectable, threshold, detect;
    Verdict verdict;
    double tolerance = 0;         // the meters held within this share (0: fitted freely, or a factor known)
    double factor = 0;            // the meters' known factor (0: none)
    std::string reason;           // of an inconclusive verdict, or of water entering, in words
    bool water_entering = false;  // the water rose beyond the stick's resolution: a fail whatever the rate
    std::string fitted;           // the tank's file was fitted to a ledger: what was fitted, and to what
};
Refusal leak_of(const Ledger &l, const Asked &a, const Request &r, Leak &k);

// The leak test of each calendar month of a ledger (YYYY-MM), the meters'
// factor taken from the whole ledger's test (whole): each month's test
// with it known, or why the month cannot be tested (too few days), as an
// inconclusive verdict with its reason.
struct Month_leak {
    std::string month;
    Leak leak;
};
// A month's leak test that could not be made: inconclusive, with why.
Leak untested(const Books_unit &unit, const std::string &why);
Refusal leaks_by_month(const Ledger &l, const Asked &a, const Request &r, Leak &whole, std::vector<Month_leak> &months);

// The tank fitted to a ledger: the free parameters (tilt, offset, the
// stick's zero, which may be below its foot; diameter, length; "tilt,
// offset" unless asked) that make the stick's stock follow the meters
// best, run by run between deliveries as for the leak rate (a leak fitted
// alongside, and the meters' error while the size is not fitted), each
// with its standard error; the spread of the over or short of the days
// without a delivery before and after; and the fitted tank, for its file.
struct Fitted {
    std::string name;
    double value, standard_error;
    bool either_sign = false;   // a tilt whose mirror fits alike: its size alone is known
};
struct Fit {
    Books_unit unit;
    int days;
    std::vector<Fitted> parameters;
    double spread_before, spread_after;
    std::string note;    // why fewer were fitted than the defaults, in words
    Asked tank;          // as asked, with the fitted values
    Request request;     // judged
};
Refusal fit_of(const std::string &csv, const std::string &name, const Asked &a, const Request &r, Fit &f);

// A month's record for an inspector: its days and periods as the ledger
// works them out, its leak test with the ledger's other months, the
// water on the stick, and the stock before each delivery against the
// tank's capacity (the delivery must fit in the room left; overfill is
// judged at 90 % and 95 % of the capacity).
struct Record_delivery {
    std::string date;
    double before, room, delivered, after_share;   // the stock at the day's opening, the room, the delivery, the share full after
};
struct Record_month {
    std::string month;
    std::vector<Ledger_row> rows;
    std::vector<Period> periods;   // those closing in the month
    Leak leak;
    double water_most = 0;         // the highest water on the stick
    bool water_entering = false;
    std::vector<Record_delivery> deliveries;
};
struct Record {
    std::string station, tank_id, tank, chart;   // the tank in words, and where its chart comes from
    Books_unit unit;
    double capacity = 0, water_limit = 0;
    std::string rule;
    std::vector<Record_month> months;
};

// The months asked (YYYY-MM, or every month of the ledger) of a ledger's
// csv as ledger_of reads it, each a record.
Refusal record_of(const std::string &csv, const std::string &name, const Asked &a, const Request &r, Record &rec);

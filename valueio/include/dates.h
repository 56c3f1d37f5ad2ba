// Dates and times, for the books and the sensor bridge alike: days since
// 1970-01-01 in the proleptic Gregorian calendar and the date of such a
// day, a ledger's date (YYYY-MM-DD), an ISO 8601 time, and a time as ISO
// 8601 in UTC.
#pragma once
#include <string>

// Days since 1970-01-01 of a date in the proleptic Gregorian calendar,
// and the date of such a day.
long days_from_civil(long y, long m, long d);
void civil_from_days(long z, long &y, long &m, long &d);

// A date as the calendar has it, YYYY-MM-DD in digits from 1900 on, as
// days since 1970-01-01 into day; false for anything else.
bool day_of(const std::string &text, long &day);

// A date written as format says, one of date_formats ("%Y-%m-%d",
// "%m/%d/%Y", "%d/%m/%Y", "%d.%m.%Y"; a day or a month of one digit
// taken too, the year of four), as YYYY-MM-DD; false for anything else.
extern const char *const date_formats[4];
bool date_format_known(const std::string &format);
bool date_as(const std::string &text, const std::string &format, std::string &iso);

// An ISO 8601 time ("2027-01-03T12:00:00Z", a space for the T, an offset
// or none for UTC) as seconds since 1970; false for anything else.
bool iso_time(const std::string &text, double &t);

// A time as ISO 8601 in UTC ("2027-01-03T12:00:00Z", with milliseconds
// when it has them), and its date alone.
std::string iso_of(double t);
std::string date_of(double t);

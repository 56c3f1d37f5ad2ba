// The use a day forecast: the outdoor temperature as observed, forecast
// and normal; a tank's use a day fitted as a base load plus degree days
// below a base temperature over a factor (or, where the weather tells
// nothing, its recent days' mean); the use to come summed over the days
// ahead with its spread (the days' own scatter, the fit's, the weather's).
#pragma once
#include "use.h"

#include <array>
#include <deque>
#include <map>
#include <string>
#include <vector>

// All temperatures here are in °C.
constexpr size_t forecast_leads = 16;
struct Weather {
    std::map<long, std::pair<double, long>> observed;   // a day's readings: their sum and count
    double latest = 0;                                 // the last reading (°C), where one came
    bool read = false;
    std::map<long, double> forecast;                   // a day's forecast mean ((high + low) / 2)
    long forecast_day = 0;                             // the day the forecast came
    std::vector<double> normals;                       // by day of the year (0 the 1st of January, 365 days); empty: none
    // How good the forecasts have been: each day's forecasts by their lead
    // until the day is observed, then their errors (by the day they were
    // made, to tell how a forecast's errors go together from day to day),
    // squared and summed by lead.
    long observing = 0;                                // the day the temperatures are coming for
    std::map<long, std::array<double, forecast_leads>> issued, missed;
    std::array<double, forecast_leads> err_ss{}, err_n{};
    double err_xy = 0, err_xx = 0;
};

// A forecast that came on a day: the weather's forecast from now on.
void weather_forecast(Weather &w, long day, const std::map<long, double> &days);

// How far a forecast this many days ahead is off (a standard deviation,
// °C), and how its errors a day apart go together: what the forecasts
// have shown, from a prior of 1.5 + 0.4 a day of lead and 0.5.
double forecast_sd(const Weather &w, long lead);
double forecast_rho(const Weather &w);

// A day's mean temperature: observed where it was, else forecast, else
// its normal (false when none is known).
bool temperature_of(const Weather &w, long day, double &t, bool observed_only = false);

// A temperature reading into its day, keeping a year and a half of days.
void weather_observe(Weather &w, double time, double celsius);

// A forecast payload (Home Assistant's weather.get_forecasts answer: a
// list of days with datetime, temperature (the high) and templow, or an
// object holding that list under forecast, directly or under its
// entity) in °C or °F: its days, or why not.
bool forecast_of(const std::string &payload, bool fahrenheit, std::map<long, double> &days, std::string &why);

// A normals csv (date as MM-DD, temperature): its days, or why not.
std::string normals_of(const std::string &text, const std::string &name, bool fahrenheit, std::vector<double> &normals);

struct Model {
    enum Kind { learning, recent, weather } kind = learning;
    long days = 0;                 // the whole days it stands on
    double base = 0, slope = 0;    // a day's use = base + slope × max(0, tb − T)
    double tb = 0;
    double sigma = 0, rho = 0;     // the days' scatter about it and their correlation a day apart
    double v_bb = 0, v_bs = 0, v_ss = 0;   // the fit's covariance
    double dof = 0;
    double t_sigma = 4, t_rho = 0.7;       // the days' temperatures about their normals
    // The fits at the lowest and highest base temperatures the days
    // cannot tell from the best.
    struct Fit {
        double base = 0, slope = 0, tb = 0;
    } alike[2];
};

// The fit over the tank's whole days (the last 90) and the weather as
// known; degree days only where it heats and the weather explains its use.
Model model_of(const std::vector<Day> &days, const Weather &w, bool heats);

// The use to come from the start of a day: at the end of each day k
// (k = 0 that day itself) its expected sum and the sum's variance, as far
// as the least use it allows takes `most` (the tank's capacity), two
// years at the most.
struct Outlook {
    bool known = false;
    long from = 0;
    double z = 1.96;   // the 95 % quantile the intervals take
    std::vector<double> mean, var;
};
Outlook outlook_of(const Model &m, const Weather &w, long day, double most);

// From time t on: the days until the use sums to need, with a 95 %
// prediction interval (the volume's own variance added); false when not
// known, or not within the outlook. high is infinite when the lowest use
// never gets there.
bool days_until(const Outlook &o, double t, double need, double need_var, double &days, double &low, double &high);

// The mean use a day of the coming week from t, with its 95 % prediction
// interval.
bool week_rate(const Outlook &o, double t, double &rate, double &low, double &high);

// The model's name in the state.
const char *model_name(Model::Kind k);

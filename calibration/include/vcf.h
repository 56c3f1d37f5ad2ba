// The petroleum volume correction for temperature (and pressure): the
// factor that takes a volume at the temperature it was measured at to
// its volume at 60 °F, 15 °C or 20 °C, as API MPMS Chapter 11.1-2004
// (ASTM D1250-04) computes it, and as the 1980 tables (ASTM D1250-80)
// did. Temperatures in °F unless named otherwise, densities in kg/m³,
// pressures in psig.
#pragma once
#include <string>

// The product: crude oil, refined products (fuel oils, jet fuels, the
// transition zone and gasolines, chosen by density), a special liquid
// whose expansion coefficient is given, or lubricating oil.
enum class Commodity { crude, refined, special, lube };

// What a correction refused: the temperature, the pressure, the density
// (or the gravity it was given as) or a special liquid's coefficient.
enum class Fault { none, temperature, pressure, density, coefficient };

// A correction's result, or why there is none (`error` not empty, and
// `fault` what it refused).
struct Correction {
    double ctl = 0;        // for temperature
    double cpl = 1;        // for pressure
    double fp = 0;         // the scaled compressibility factor, psi⁻¹
    double ctpl = 0;       // their product, rounded to 0.00001
    double rho60 = 0;      // the density at 60 °F
    double rho = 0;        // at the other conditions (or at the metric base)
    double rho_star = 0;   // the base density on the IPTS-68 scale
    double alpha = 0;      // the expansion coefficient at 60 °F, °F⁻¹
    double ctl_base = 1;   // a metric base's own factor at 60 °F (ρ_base = ρ60 × it)
    int steps = 0;         // the search for a base density's corrections
    std::string error;
    Fault fault = Fault::none;
};

// The density of water at 60 °F, for API gravities and relative densities.
constexpr double water_60f = 999.016;
double api_density(double api);        // kg/m³ at 60 °F
double density_api(double rho60);

// An ITS-90 temperature on the IPTS-68 scale the correlations were made
// on (°F).
double ipts68(double t);

// x rounded to the increment delta (0.1, 0.05, 0.00001, 2e-7...): ties,
// judged on x's shortest decimal digits, to the even multiple.
double round_to(double x, double delta);

// From the density at 60 °F to the factors at t and p (the standard's
// 11.1.6.1). alpha (°F⁻¹) is the special liquid's.
Correction at_60f(double rho60, double t, double p, Commodity c, double alpha = 0, bool checked = true);

// From a density observed at t and p to the density at 60 °F and the
// factors that take the observation there (11.1.6.2); `what` names the
// density in a refusal.
Correction from_observed(double observed, double t, double p, Commodity c, double alpha = 0,
                         const char *what = "the observed density");

// From the density at a metric base (15 or 20 °C) to the factors at t °C
// and p psig (11.1.7.1). alpha in °C⁻¹.
Correction at_metric(double rho_base, double base_c, double t_c, double p, Commodity c, double alpha_c = 0);

// From a density observed at t °C and p psig to the density at a metric
// base and the factors that take the observation there (11.1.7.2).
Correction metric_from_observed(double observed, double base_c, double t_c, double p, Commodity c,
                                double alpha_c = 0);

// The 1980 tables' factor, as printed (to 0.0001): 6A/6B/6D from an API
// gravity at 60 °F and t °F, 6C from alpha °F⁻¹; 54A/54B/54D from the
// density at 15 °C and t °C, 54C from alpha °C⁻¹.
Correction table6_1980(double api, double t, Commodity c, double alpha = 0);
Correction table54_1980(double rho15, double t_c, Commodity c, double alpha_c = 0);

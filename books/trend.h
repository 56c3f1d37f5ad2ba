// What the leak rate and the fitted tank share: a ledger's days taken as
// runs, each from a delivery (or the opening) to the day before the next.
// Within a run, the stock at the stick plus what was sold since the run
// began stays level but for a leak, the meters' error and the stick's
// own; each run has its own level, so a delivery's ticket stays out of
// the trend. Each day's stock carries the error of its reading: the
// surface's area there times the reading's, so the days are weighted by
// one over that area squared.
#pragma once
#include "books.h"

#include <vector>

struct Runs {
    std::vector<int> run;              // each day's run
    std::vector<double> hours, sold;   // since its run began
    std::vector<double> area;          // volume per unit of length at its reading
    int count = 0;
};
Runs runs_of(const Ledger &l, const Request &r);

// The weighted least squares of y on each run's own level and the shared
// columns. The residuals are each day's times the square root of its
// weight (in lengths); s2 is their variance, with dof degrees of freedom;
// covariance is (XᵀWX)⁻¹ of the shared columns, row by row, to be
// multiplied by s2. False when the columns cannot be told apart.
struct Trend {
    std::vector<double> coef, covariance, residual;
    double s2 = 0;
    int dof = 0;
    std::vector<double> normal, rhs;   // XᵀWX (row by row) and XᵀWy of the shared columns
};
bool trend_of(const Runs &runs, const std::vector<std::vector<double>> &columns, const std::vector<double> &y, Trend &t);

// The same least squares with the meters' own scatter as well: each
// day's share of it adds up over the rest of its run (in proportion to
// what was sold that day), beside each reading's own error. Their
// proportion is the one the days show best (restricted maximum
// likelihood over a range of them, none among them); s2 is the
// readings' share, and the residuals are whitened.
bool trend_scattered(const Runs &runs, const std::vector<std::vector<double>> &columns, const std::vector<double> &y,
                     Trend &t);

// The same fit with what is known of one column's coefficient beside
// the days: a normal prior about mean with this standard deviation,
// weighed against the residuals' own variance as it comes out (no less
// than floor).
void with_prior(Trend &t, size_t column, double mean, double sd, double floor);

// The finest mark every reading sits on (an eighth of an inch, a
// millimetre...) in the tank's length unit; 0 when none is found.
double reading_mark(const Ledger &l, const Request &r);

// The one-sided 0.95 quantile of Student's t with dof degrees of freedom.
double t95(int dof);
double t975(int dof);

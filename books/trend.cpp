// The ledger's days as runs between deliveries, and their weighted least
// squares (Eigen's column-pivoting QR for the rank).
#include "trend.h"

#include <Eigen/Dense>

#include <cmath>

namespace {

// The rows and columns from `from` on of the inverse of what qr factors,
// row by row: a column at a time, since a vector's solve needs none of
// Eigen's blocked products (and their process-wide cache sizes).
std::vector<double> inverse_from(const Eigen::ColPivHouseholderQR<Eigen::MatrixXd> &qr, Eigen::Index from)
{
    Eigen::Index p = qr.cols();
    Eigen::MatrixXd inverse(p, p);
    for (Eigen::Index j = from; j < p; ++j)
        inverse.col(j) = qr.solve(Eigen::VectorXd(Eigen::VectorXd::Unit(p, j)));
    std::vector<double> out;
    for (Eigen::Index i = from; i < p; ++i)
        for (Eigen::Index j = from; j < p; ++j)
            out.push_back(inverse(i, j));
    return out;
}

} // namespace

Runs runs_of(const Ledger &l, const Request &r)
{
    Runs s;
    double top = r.tank.depth - r.offset, h = 1e-4 * r.tank.depth;
    long began = 0;
    double sold = 0;
    for (size_t i = 0; i < l.rows.size(); ++i) {
        const Ledger_row &w = l.rows[i];
        if (i == 0 || w.delivered > 0) {
            ++s.count;
            began = w.day;
            sold = 0;
        } else {
            sold += w.sold;
        }
        s.run.push_back(s.count - 1);
        s.hours.push_back(24.0 * static_cast<double>(w.day - began));
        s.sold.push_back(sold);
        // The area by a central difference, one-sided at the ends.
        double lo = std::fmax(w.stick - h, 0.0), hi = std::fmin(w.stick + h, top);
        double dv = fill_row(r, hi).volume - fill_row(r, lo).volume;
        s.area.push_back(hi > lo ? dv * r.volumes.unit->litres / l.unit.litres / (hi - lo) : 0);
    }
    return s;
}

bool trend_of(const Runs &runs, const std::vector<std::vector<double>> &columns, const std::vector<double> &y, Trend &t)
{
    const size_t n = y.size(), c = columns.size();
    // Each run's own level is its weighted mean: taking it away from y
    // and from every column leaves the shared columns' least squares.
    std::vector<double> sum_w(static_cast<size_t>(runs.count), 0.0);
    std::vector<std::vector<double>> mean(c + 1, std::vector<double>(static_cast<size_t>(runs.count), 0.0));
    std::vector<double> w(n);
    for (size_t i = 0; i < n; ++i) {
        w[i] = runs.area[i] > 0 ? 1 / (runs.area[i] * runs.area[i]) : 0;
        size_t k = static_cast<size_t>(runs.run[i]);
        sum_w[k] += w[i];
        for (size_t j = 0; j < c; ++j)
            mean[j][k] += w[i] * columns[j][i];
        mean[c][k] += w[i] * y[i];
    }
    Eigen::MatrixXd X(static_cast<Eigen::Index>(n), static_cast<Eigen::Index>(c));
    Eigen::VectorXd Y(static_cast<Eigen::Index>(n));
    std::vector<double> whole(c, 0.0);
    for (size_t i = 0; i < n; ++i) {
        size_t k = static_cast<size_t>(runs.run[i]);
        double root = std::sqrt(w[i]);
        for (size_t j = 0; j < c; ++j) {
            X(static_cast<Eigen::Index>(i), static_cast<Eigen::Index>(j)) =
                sum_w[k] > 0 ? root * (columns[j][i] - mean[j][k] / sum_w[k]) : 0;
            whole[j] += w[i] * columns[j][i] * columns[j][i];
        }
        Y(static_cast<Eigen::Index>(i)) = sum_w[k] > 0 ? root * (y[i] - mean[c][k] / sum_w[k]) : 0;
    }
    int dof = static_cast<int>(n) - runs.count - static_cast<int>(c);
    if (dof < 1)
        return false;
    // A column the runs' levels hold (all but rounding of it gone with
    // them) tells nothing; the rest scaled to one: columns that move
    // alike lose rank.
    Eigen::MatrixXd unit = X;
    for (Eigen::Index j = 0; j < unit.cols(); ++j) {
        double norm = unit.col(j).norm();
        if (!(norm > 1e-9 * std::sqrt(whole[static_cast<size_t>(j)])))
            return false;
        unit.col(j) /= norm;
    }
    Eigen::ColPivHouseholderQR<Eigen::MatrixXd> ranked(unit);
    ranked.setThreshold(1e-7);
    if (ranked.rank() < unit.cols())
        return false;
    Eigen::MatrixXd XtX = X.transpose().lazyProduct(X);
    Eigen::ColPivHouseholderQR<Eigen::MatrixXd> qr(XtX);
    Eigen::VectorXd b = qr.solve(X.transpose().lazyProduct(Y));
    Eigen::VectorXd e = Y - X.lazyProduct(b);
    t.coef.assign(b.data(), b.data() + b.size());
    t.covariance = inverse_from(qr, 0);
    t.residual.assign(e.data(), e.data() + e.size());
    t.dof = dof;
    t.s2 = e.squaredNorm() / dof;
    Eigen::VectorXd g = X.transpose().lazyProduct(Y);
    t.normal.assign(XtX.data(), XtX.data() + XtX.size());   // symmetric: by rows or columns alike
    t.rhs.assign(g.data(), g.data() + g.size());
    return true;
}

bool trend_scattered(const Runs &runs, const std::vector<std::vector<double>> &columns, const std::vector<double> &y,
                     Trend &t)
{
    if (!trend_of(runs, columns, y, t))
        return false;
    const Eigen::Index n = static_cast<Eigen::Index>(y.size()), k = runs.count,
                       c = static_cast<Eigen::Index>(columns.size()), p = k + c;
    // Each day's sales (none on a run's first day) and the scales of the
    // two errors: the proportion is tried in steps from 1e-4 to 100 of
    // their typical sizes' ratio.
    std::vector<double> sale(static_cast<size_t>(n), 0.0);
    double areas = 0, sales = 0;
    for (Eigen::Index i = 0; i < n; ++i) {
        size_t u = static_cast<size_t>(i);
        if (!(runs.area[u] > 0))
            return true;
        if (i > 0 && runs.run[u] == runs.run[u - 1])
            sale[u] = runs.sold[u] - runs.sold[u - 1];
        areas += runs.area[u] * runs.area[u];
        sales += sale[u] * sale[u];
    }
    if (!(sales > 0))
        return true;
    // The days' differences within each run take the runs' levels out
    // (the restricted likelihood is that of such differences) and leave
    // a covariance that is tridiagonal, run by run: day i's difference has
    // the variance λ sale_i² + area_i² + area_{i-1}², and its neighbour's
    // covariance −area_{i-1}². So each proportion costs a pass over the
    // days, never a days-by-days matrix.
    std::vector<Eigen::Index> day;   // the later day of each difference
    for (Eigen::Index i = 1; i < n; ++i)
        if (runs.run[static_cast<size_t>(i)] == runs.run[static_cast<size_t>(i - 1)])
            day.push_back(i);
    const Eigen::Index m = static_cast<Eigen::Index>(day.size());
    if (m != n - k)
        return true;
    auto area2 = [&](Eigen::Index i) { return runs.area[static_cast<size_t>(i)] * runs.area[static_cast<size_t>(i)]; };
    double best = HUGE_VAL;
    for (int step = -1; step <= 24; ++step) {
        double lambda = step < 0 ? 0 : std::pow(10.0, -4 + step / 4.0) * areas / sales;
        // LDLᵀ of the tridiagonal covariance, a difference at a time (the
        // one before belongs to the same run when its later day is this
        // one's earlier): z = L⁻¹ v by z_r = v_r − l_r z_{r−1}, kept
        // unscaled for the next row, stored scaled by D^-1/2.
        Eigen::MatrixXd X(m, c);
        Eigen::VectorXd Y(m), z(c + 1), before(c + 1);
        double logdet = 0, d_before = 0;
        bool factored = true;
        for (Eigen::Index r = 0; r < m && factored; ++r) {
            Eigen::Index i = day[static_cast<size_t>(r)];
            size_t u = static_cast<size_t>(i);
            bool joined = r > 0 && day[static_cast<size_t>(r - 1)] == i - 1;
            double off = -area2(i - 1);
            double l = joined ? off / d_before : 0;
            double d = lambda * sale[u] * sale[u] + area2(i) + area2(i - 1) - l * off;
            factored = d > 0;
            for (Eigen::Index j = 0; j <= c; ++j) {
                const std::vector<double> &col = j < c ? columns[static_cast<size_t>(j)] : y;
                z(j) = col[u] - col[u - 1] - (joined ? l * before(j) : 0);
            }
            double root = std::sqrt(d);
            X.row(r) = z.head(c).transpose() / root;
            Y(r) = z(c) / root;
            before = z;
            logdet += std::log(d);
            d_before = d;
        }
        if (!factored)
            continue;
        Eigen::MatrixXd XtX = X.transpose().lazyProduct(X);
        Eigen::ColPivHouseholderQR<Eigen::MatrixXd> normal(XtX);
        if (normal.rank() < c)
            continue;
        Eigen::VectorXd coef = normal.solve(X.transpose().lazyProduct(Y));
        Eigen::VectorXd e = Y - X.lazyProduct(coef);
        double rss = e.squaredNorm(), dof = static_cast<double>(n - p);
        double restricted = logdet + normal.logAbsDeterminant() + dof * std::log(rss / dof);
        if (!(restricted < best))
            continue;
        best = restricted;
        t.coef.assign(coef.data(), coef.data() + c);
        t.covariance = inverse_from(normal, 0);
        t.residual.assign(e.data(), e.data() + m);
        t.s2 = rss / dof;
        Eigen::VectorXd g = X.transpose().lazyProduct(Y);
        t.normal.assign(XtX.data(), XtX.data() + XtX.size());
        t.rhs.assign(g.data(), g.data() + g.size());
    }
    return true;
}

void with_prior(Trend &t, size_t column, double mean, double sd, double floor)
{
    const Eigen::Index c = static_cast<Eigen::Index>(t.coef.size());
    Eigen::Map<const Eigen::MatrixXd> N(t.normal.data(), c, c);
    Eigen::Map<const Eigen::VectorXd> g(t.rhs.data(), c), free(t.coef.data(), c);
    double rss_free = t.s2 * t.dof, s2 = std::fmax(t.s2, floor);
    Eigen::VectorXd b = free;
    Eigen::MatrixXd A = N;
    // The prior's weight is the residuals' variance over its own, and the
    // variance moves with the fit: a few rounds settle it.
    for (int round = 0; round < 4; ++round) {
        A = N;
        A(static_cast<Eigen::Index>(column), static_cast<Eigen::Index>(column)) += s2 / (sd * sd);
        Eigen::VectorXd h = g;
        h(static_cast<Eigen::Index>(column)) += s2 / (sd * sd) * mean;
        Eigen::ColPivHouseholderQR<Eigen::MatrixXd> qr(A);
        b = qr.solve(h);
        Eigen::VectorXd d = b - free;
        s2 = std::fmax((rss_free + d.dot(N.lazyProduct(d))) / t.dof, floor);
        if (round == 3)
            t.covariance = inverse_from(qr, 0);
    }
    t.coef.assign(b.data(), b.data() + c);
    t.s2 = s2;
}

double reading_mark(const Ledger &l, const Request &r)
{
    // In millimetres: an inch down to its 64th, then a centimetre down to
    // a tenth of a millimetre.
    const double marks[] = {25.4, 12.7, 6.35, 3.175, 1.5875, 0.79375, 0.396875, 10, 5, 1, 0.5, 0.1};
    double mm = r.volumes.unit ? r.volumes.unit->millimetres : 1;
    double best = 0;
    for (double m : marks) {
        double q = m / mm;
        bool on = true;
        for (const Ledger_row &w : l.rows) {
            double k = w.stick / q;
            on = on && std::fabs(k - std::round(k)) < 1e-6;
        }
        if (on)
            best = std::fmax(best, q);
    }
    return best;
}

// Abramowitz and Stegun 26.7.5: Student's quantile from the normal
// quantile z corrected in powers of 1/dof: within 1e-3 from 3 degrees of
// freedom, 1e-4 from 5.
static double student(double z, int dof)
{
    const double z2 = z * z, v = dof;
    double g1 = (z2 + 1) * z / 4, g2 = ((5 * z2 + 16) * z2 + 3) * z / 96,
           g3 = (((3 * z2 + 19) * z2 + 17) * z2 - 15) * z / 384,
           g4 = ((((79 * z2 + 776) * z2 + 1482) * z2 - 1920) * z2 - 945) * z / 92160;
    return z + g1 / v + g2 / (v * v) + g3 / (v * v * v) + g4 / (v * v * v * v);
}

double t95(int dof)
{
    return student(1.6448536269514722, dof);
}

double t975(int dof)
{
    return student(1.959963984540054, dof);
}

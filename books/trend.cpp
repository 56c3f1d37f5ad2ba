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

// A vector whitened by the factors of its covariance P'LDL'P: D^-1/2 L^-1 P v.
Eigen::VectorXd whitened(const Eigen::LDLT<Eigen::MatrixXd> &f, Eigen::VectorXd v)
{
    v = f.transpositionsP() * v;
    f.matrixL().solveInPlace(v);
    return v.cwiseQuotient(f.vectorD().cwiseSqrt());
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
    double best = HUGE_VAL;
    for (int step = -1; step <= 24; ++step) {
        double lambda = step < 0 ? 0 : std::pow(10.0, -4 + step / 4.0) * areas / sales;
        // Whitened run by run: Σ = diag(area²) + λ K, K the sales squared
        // summed up to the earlier of two days (LDLᵀ, which Eigen factors
        // without blocked products).
        Eigen::MatrixXd X = Eigen::MatrixXd::Zero(n, p);
        Eigen::VectorXd Y(n);
        double logdet = 0;
        bool factored = true;
        for (Eigen::Index from = 0; from < n;) {
            Eigen::Index to = from;
            while (to < n && runs.run[static_cast<size_t>(to)] == runs.run[static_cast<size_t>(from)])
                ++to;
            Eigen::Index m = to - from;
            Eigen::MatrixXd S(m, m), D(m, p);
            Eigen::VectorXd b(m);
            double summed = 0;
            std::vector<double> upto(static_cast<size_t>(m));
            for (Eigen::Index i = 0; i < m; ++i) {
                summed += sale[static_cast<size_t>(from + i)] * sale[static_cast<size_t>(from + i)];
                upto[static_cast<size_t>(i)] = summed;
            }
            for (Eigen::Index i = 0; i < m; ++i) {
                size_t u = static_cast<size_t>(from + i);
                for (Eigen::Index j = 0; j < m; ++j)
                    S(i, j) = lambda * upto[static_cast<size_t>(std::min(i, j))] +
                              (i == j ? runs.area[u] * runs.area[u] : 0);
                D.row(i).setZero();
                D(i, runs.run[u]) = 1;
                for (Eigen::Index j = 0; j < c; ++j)
                    D(i, k + j) = columns[static_cast<size_t>(j)][u];
                b(i) = y[u];
            }
            Eigen::LDLT<Eigen::MatrixXd> f(S);
            factored = f.info() == Eigen::Success && f.vectorD().minCoeff() > 0;
            if (!factored)
                break;
            for (Eigen::Index j = 0; j < p; ++j)
                X.col(j).segment(from, m) = whitened(f, D.col(j));
            Y.segment(from, m) = whitened(f, b);
            logdet += f.vectorD().array().log().sum();
            from = to;
        }
        Eigen::MatrixXd XtX = X.transpose().lazyProduct(X);
        Eigen::ColPivHouseholderQR<Eigen::MatrixXd> normal(XtX);
        if (!factored || normal.rank() < p)
            continue;
        Eigen::VectorXd coef = normal.solve(X.transpose().lazyProduct(Y));
        Eigen::VectorXd e = Y - X.lazyProduct(coef);
        double rss = e.squaredNorm(), dof = static_cast<double>(n - p);
        double restricted = logdet + normal.logAbsDeterminant() + dof * std::log(rss / dof);
        if (!(restricted < best))
            continue;
        best = restricted;
        t.coef.assign(coef.data() + k, coef.data() + p);
        t.covariance = inverse_from(normal, k);
        t.residual.assign(e.data(), e.data() + n);
        t.s2 = rss / dof;
    }
    return true;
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

double t95(int dof)
{
    // Abramowitz and Stegun 26.7.5: the normal quantile corrected in
    // powers of 1/dof: within 1e-3 from 3 degrees of freedom, 1e-4 from 5.
    const double z = 1.6448536269514722, z2 = z * z, v = dof;
    double g1 = (z2 + 1) * z / 4, g2 = ((5 * z2 + 16) * z2 + 3) * z / 96,
           g3 = (((3 * z2 + 19) * z2 + 17) * z2 - 15) * z / 384,
           g4 = ((((79 * z2 + 776) * z2 + 1482) * z2 - 1920) * z2 - 945) * z / 92160;
    return z + g1 / v + g2 / (v * v) + g3 / (v * v * v) + g4 / (v * v * v * v);
}

// Points for a sensor that draws straight lines between them: placed on a
// curve so that the lines keep as close to it as so many points can.
#pragma once
#include <cstddef>
#include <vector>

// Points placed on the curve given at the grid's points (y[k] at x[k], x
// rising, at least two): the first and the last of the grid among them,
// and at most n in all (n at least 2), each a point of the grid, so that
// the greatest distance of the straight lines between them from the
// curve, at the grid's points, is as small as such points make it (each
// line reaches as far as it can keep within a distance, the least
// distance that n points reach). kept, when given, is the value a point
// holds at its place (a rounded one, for a sensor that takes whole
// numbers); else the curve's own.
struct Placed {
    std::vector<size_t> at;    // the points, by their place in the grid
    std::vector<double> held;  // the value each holds
    double error = 0;          // the greatest distance at the grid's points
    size_t worst = 0;          // where, in the grid
};
Placed placed(const std::vector<double> &x, const std::vector<double> &y, int n, double (*kept)(double) = nullptr);

// The same number of points evenly spaced along the grid (the nearest
// grid point to each even place), and their distance from the curve.
Placed evenly(const std::vector<double> &x, const std::vector<double> &y, int n, double (*kept)(double) = nullptr);

// The greatest distance from the curve of the straight lines between
// these points of the grid, at the grid's points.
void distance(const std::vector<double> &x, const std::vector<double> &y, Placed &p);

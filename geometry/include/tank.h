// A tank: its shape and dimensions as typed, and the quantities derived
// from them. Every fill reads the tank it is given and nothing else.
#pragma once
#include "heads.h"

#include <vector>

// How a lying tank with standard heads lies, beyond its dimensions: an
// oval's width (its cross-section an ellipse this wide and the diameter
// tall; 0: round), its tilt (the rise of the right end per unit of axial
// length, the tank turned about a horizontal axis across it) and where
// the dip opening on top of the shell lies, measured along the axis from
// the left tangent line.
struct Lie {
    double width, tilt, dip_at;
};

// Every length is in the unit the user typed; every field starts at 0 and
// is read only by the shapes that set it. The typed dimensions are never
// overwritten: what is derived from them has a field of its own.
struct Tank {
    unsigned char shape;   // the shape's letter ('a' to 'i' are the menu's)
    double depth;          // inside vertical extent, the largest stick length: the
                           // diameter (a, b, h, i, horizontal), the vertical dimension
                           // (c, d, e), the height (f, g), the heads' depths and the
                           // shell's height (vertical)
    double horiz;          // c, d, e: horizontal dimension; h: overall length over
                           // both hemispherical ends
    double vert;           // c, d, e: vertical dimension
    double semi_h;         // c: the horizontal semi-axis, half of horiz
    double semi_v;         // c: the vertical semi-axis, half of vert
    double radius;         // a, h, i, horizontal, vertical: of the cylinder; b: of the
                           // sphere; d: half of horiz, e: half of vert (the rounded ends)
    double area;           // cross-section area (a, c, d, e)
    double straight;       // d: height of the straight sides (vert − horiz);
                           // e: length of the straight top and bottom (horiz − vert)
    double capacity;       // total volume (b, f, g, h, i, horizontal, vertical)
    double big_diam;       // f: diameter of the big (top) end; g: at the middle
    double small_diam;     // f: diameter of the small (bottom) end; g: at the ends
    double big_radius;     // f, g: half of big_diam
    double small_radius;   // f, g: half of small_diam
    double height;         // f, g: vertical height; box: its height
    double width, length;  // box: its width and length
    double overall_len;    // i: length over both heads
    double cyl_len;        // i: length of the cylindrical portion
    double head_depth;     // i: depth of one head, (overall_len − cyl_len) × 0.5
    double head_volume;    // i: volume of one full head
    double diameter;       // horizontal, vertical: of the shell
    double shell;          // horizontal: the shell's length between the heads'
                           // tangent lines; vertical: its height
    Head ends[2];          // horizontal: left and right; vertical: bottom and top
    Lie lie;               // horizontal: how it lies (all 0: round, level)
    double stretch;        // horizontal, vertical: the volumes' factor across,
                           // width / diameter for an oval, else 1
    double sin_t, cos_t;   // horizontal, tilted: of the angle atan(tilt)
    double foot, top;      // horizontal, tilted: the heights of the stick's foot
                           // and of the inside top at the opening, above the
                           // axis at the left tangent line
    std::vector<double> chart_x, chart_y;   // chart: its readings and volumes
    std::vector<double> chart_m;            // chart: the interpolation's slopes
    double chart_litres;                    // chart: litres in its volumes' unit; 0: cubic units of the lengths
    bool twin;             // horizontal: both heads alike, one integral for both
    bool blocked;          // horizontal, tilted: the stick meets a head before
                           // the bottom
};

// What many fills of one tank may keep between them, so that each need
// not compute it again: the dished head's slice radii, which depend on
// the tank alone. A fill given it reads exactly the values it would have
// computed. Made for one tank, by kept_for, and good for that tank only.
struct Kept {
    double step;               // the slices' width
    std::vector<double> rho;   // the radius at each slice position
};

Kept kept_for(const Tank &t);

// Fill fraction of the tank at stick length h (1 means full); kept, when
// given, is what kept_for made for this tank.
double fill_fraction(const Tank &t, double h, const Kept *kept = nullptr);

// The one tank of a run, its shape catalogue and its fill fraction.
#pragma once

struct Tank {
    unsigned char shape;   // menu key, lower-cased: 'a' to 'i' once accepted
    double depth;          // inside vertical extent, the largest stick length
    double horiz;
    double vert;
    double radius;
    double area;           // cross-section area (a, c, d, e)
    double straight;
    double capacity;       // total volume (b, f, g, h, i)
    double big_diam;
    double small_diam;
    double big_radius;
    double small_radius;
    double height;
    double overall_len;
    double cyl_len;
    double head_depth;
    double head_volume;
    double stick;          // the reading, then each solved table length
    double fraction;       // fill fraction of the reading, then the table's percentage
};

extern Tank tank;

// Number of shapes, and the menu line of shape k (0 for 'a').
constexpr int shape_count = 9;
const char *shape_menu(int k);

// Asks the selected shape's dimensions, computes its derived fields and
// prints the total volume of a solid. False at end of input, after which
// no further prompt has been shown.
bool ask_dimensions();

// Fill fraction of the selected shape at stick length h (1 means full).
double fill_fraction(double h);

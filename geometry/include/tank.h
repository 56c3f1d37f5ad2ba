// The one tank of a run: its shape and dimensions, the quantities derived
// from them, and its fill fraction.
#pragma once
#include "heads.h"

// Every length is in the unit the user typed; every field starts at 0 and
// is read only by the shapes that set it.
struct Tank {
    unsigned char shape;   // the shape's letter ('a' to 'i' are the menu's)
    double depth;          // inside vertical extent, the largest stick length: the
                           // diameter (a, b, h, i, horizontal), the vertical dimension
                           // (c, d, e), the height (f, g), the heads' depths and the
                           // shell's height (vertical)
    double horiz;          // c: horizontal dimension, then halved to the horizontal
                           // semi-axis; d, e: horizontal dimension; h: overall length
                           // over both hemispherical ends
    double vert;           // c: vertical dimension, then halved to the vertical
                           // semi-axis; d, e: vertical dimension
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
    double height;         // f, g: vertical height
    double overall_len;    // i: length over both heads
    double cyl_len;        // i: length of the cylindrical portion
    double head_depth;     // i: depth of one head, (overall_len − cyl_len) × 0.5
    double head_volume;    // i: volume of one full head
    double diameter;       // horizontal, vertical: of the shell
    double shell;          // horizontal: the shell's length between the heads'
                           // tangent lines; vertical: its height
    Head ends[2];          // horizontal: left and right; vertical: bottom and top
    double stick;          // the dialogue's reading, then each solved table length
    double fraction;       // fill fraction of the reading (1 means full)
};

extern Tank tank;

// Fill fraction of the tank in the record at stick length h (1 means full).
double fill_fraction(double h);

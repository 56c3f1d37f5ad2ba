// The one tank of a run, its shape catalogue and its fill fraction.
#pragma once

// Every length is in the unit the user typed; every field starts at 0 and
// is read only by the shapes that set it.
struct Tank {
    unsigned char shape;   // menu key, lower-cased: 'a' to 'i' once accepted
    double depth;          // inside vertical extent, the largest stick length: the
                           // diameter (a, b, h, i), the vertical dimension (c, d, e),
                           // the height (f, g)
    double horiz;          // c: horizontal dimension, then halved to the horizontal
                           // semi-axis; d, e: horizontal dimension; h: overall length
                           // over both hemispherical ends
    double vert;           // c: vertical dimension, then halved to the vertical
                           // semi-axis; d, e: vertical dimension
    double radius;         // a, h, i: of the cylinder; b: of the sphere; d: half of
                           // horiz, e: half of vert (the rounded ends)
    double area;           // cross-section area (a, c, d, e)
    double straight;       // d: height of the straight sides (vert − horiz);
                           // e: length of the straight top and bottom (horiz − vert)
    double capacity;       // total volume (b, f, g, h, i)
    double big_diam;       // f: diameter of the big (top) end; g: at the middle
    double small_diam;     // f: diameter of the small (bottom) end; g: at the ends
    double big_radius;     // f, g: half of big_diam
    double small_radius;   // f, g: half of small_diam
    double height;         // f, g: vertical height
    double overall_len;    // i: length over both heads
    double cyl_len;        // i: length of the cylindrical portion
    double head_depth;     // i: depth of one head, (overall_len − cyl_len) × 0.5
    double head_volume;    // i: volume of one full head
    double stick;          // the reading, then each solved table length
    double fraction;       // fill fraction of the reading (a share, 1 full), then
                           // the table's running percentage (10 means 10 %)
};

extern Tank tank;

// Number of shapes, and the menu line of shape k (0 for 'a').
constexpr int shape_count = 9;
const char *shape_menu(int k);

// The catalogue as a table, for front ends other than the dialogue.
int shape_dims(int k);                   // how many dimensions shape k asks
const char *shape_label(int k, int i);   // the prompt label of its dimension i
double shape_default(int k, int i);      // and that prompt's default
const char *shape_solid(int k);          // noun of its total-volume line; nullptr
                                         // for a tank of constant cross-section

// Sets the selected shape's dimensions from v, in the order of its prompts,
// and computes its derived fields, as typed answers to ask_dimensions
// would; prints nothing.
void set_dimensions(const double *v);

// Asks the selected shape's dimensions, computes its derived fields and
// prints the total volume of a solid. False at end of input, after which
// no further prompt has been shown.
bool ask_dimensions();

// Fill fraction of the selected shape at stick length h (1 means full).
double fill_fraction(double h);

// Standard heads that close a cylindrical shell, as written and as
// solids: the liquid they hold on a lying (horizontal) tank and on a
// standing (vertical) one.
#pragma once
#include <string>

// π to the full precision of a double: the heads and the shells they
// close use it (the dialogue's shapes keep their stored decimals).
constexpr double full_pi = 3.14159265358979323846;

enum class HeadKind : unsigned char { flat, hemispherical, ellipsoidal, spherical, conical, torispherical };

// The torispherical heads' radii, in diameters: a crown from crown_min to
// crown_max, a knuckle above 0 up to knuckle_max (and smaller than the
// crown).
constexpr double crown_min = 0.5, crown_max = 1000, knuckle_max = 0.5;

// A head on a shell of a given radius. kind, name, depth, f and k say what
// it is; head_setup derives the rest from them and the radius.
struct Head {
    HeadKind kind;
    const char *name;    // its form's name in the head table
    double depth;        // beyond the shell's tangent line, along the axis
    double f, k;         // torispherical: crown radius f × D, knuckle radius k × D
    double angle;        // conical, given by its angle: the angle in degrees (else 0)
    double radius;       // of the shell
    double sphere;       // spherical: its sphere's radius; torispherical: the crown's
    double knuckle;      // torispherical: the knuckle's radius
    double junction;     // torispherical: the radius where crown and knuckle meet
    double rise;         // torispherical: the knuckle's extent along the axis
    double volume;       // of the whole head
};

// A form of head as it is written: its name, what may follow the name,
// one line about it, and for the named torispherical forms their f and k.
struct HeadForm {
    const char *name;
    const char *args;
    const char *about;
    HeadKind kind;
    double f, k;
};
constexpr int head_form_count = 11;
extern const HeadForm head_forms[head_form_count];

// Reads a head as written ("flat", "ellipsoidal", "ellipsoidal:0.5",
// "spherical:0.3", "conical:0.4", "torispherical:1,0.1", "asme-fd" and the
// other named forms; in any case) for a shell of this diameter, and sets
// it up. "", or what makes it no head.
std::string head_of(const std::string &text, double diameter, Head &h);

// The head written as head_of reads it back to the same head: its name,
// and the numbers it was given, each the shortest that reads back.
std::string head_text(const Head &h);

// The flat head, which is none.
Head flat_head();

// Derives the head's radii, depth (torispherical) and volume for a shell
// of radius R.
void head_setup(Head &h, double R);

// The head's radius at z beyond the shell's tangent line (0 to its depth).
double head_radius(const Head &h, double z);

// Where the line y = α + β z (z beyond the tangent line, y from the axis,
// in a plane through the axis) meets the head's wall above or below the
// axis, strictly between the tangent line and the head's tip (and the
// knuckle's rise): at most four points, into z, and how many.
int head_crossings(const Head &h, double alpha, double beta, double z[4]);

// The liquid in the head of a lying tank whose surface lies `level` above
// the shell's lowest line (0 to 2R).
double head_lying(const Head &h, double level);

// The liquid in the bottom head of a standing tank up to the height z
// above the head's lowest point (0 to its depth).
double head_standing(const Head &h, double z);

// A month's record as a PDF page, drawn with cairo: the record's lines,
// its days, a plot of the cumulative over or short against the
// allowance, and lines to sign.
#include "record_pdf.h"

#include "../books_lines.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <cmath>

namespace {

// US letter, in points, and its margin.
constexpr double page_width = 612, page_height = 792, margin = 42;

// Cairo hands over the PDF in chunks and out is the caller's string. Appending by length rather
// than as a C string keeps zero bytes inside the binary data.
cairo_status_t appended(void *out, const unsigned char *data, unsigned int length)
{
    static_cast<std::string *>(out)->append(reinterpret_cast<const char *>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// A line of text at y, wrapped at the margin: the y below it.
double text_at(cairo_t *cr, const std::string &text, double y, double size, double leading)
{
    cairo_set_font_size(cr, size);
    std::string line, word;
    auto flush = [&] {
        cairo_move_to(cr, margin, y);
        cairo_show_text(cr, line.c_str());
        y += leading;
        line.clear();
    };
    // One step past the end closes the last word as a space would. Repeated spaces inside the text
    // give empty words, and joining those keeps the gap, so the spacing between two fields on a
    // line survives.
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != ' ') {
            word += text[i];
            continue;
        }
        std::string longer = line.empty() ? word : line + " " + word;
        cairo_text_extents_t e;
        cairo_text_extents(cr, longer.c_str(), &e);
        // A word that would overrun starts a new, indented line. The check for an empty line keeps
        // a single word wider than the page from flushing a blank line first; it is drawn
        // unbroken.
        if (e.x_advance > page_width - 2 * margin && !line.empty()) {
            flush();
            line = "    " + word;
        } else {
            line = longer;
        }
        word.clear();
    }
    if (!line.empty())
        flush();
    return y;
}

// The cumulative over or short day by day (it starts again with each
// period) between the allowance either way, in a box from y to y + h.
void plot(cairo_t *cr, const Record_month &m, const char *unit, double y, double h)
{
    const double x0 = margin + 40, w = page_width - margin - x0;
    double most = 0;
    std::vector<double> allowance;
    for (const Ledger_row &row : m.rows) {
        // NAN marks a day that no period covers. The dates are compared as they stand, both ends
        // included; such a day adds nothing to the scale and leaves a gap in the dashed lines.
        double a = NAN;
        for (const Period &p : m.periods)
            if (p.start <= row.date && row.date <= p.end)
                a = p.allowance;
        allowance.push_back(a);
        most = std::fmax(most, std::fabs(row.cumulative));
        if (std::isfinite(a))
            most = std::fmax(most, a);
    }
    // Both scales divide: py by most and px by n - 1. With nothing but zeros, or fewer than two
    // days, there is no plot at all.
    if (!(most > 0) || m.rows.size() < 2)
        return;
    // A tenth of headroom keeps the largest value off the frame; the labels below divide it out
    // again to print the real figure.
    most *= 1.1;
    size_t n = m.rows.size();
    auto px = [&](size_t i) { return x0 + w * static_cast<double>(i) / static_cast<double>(n - 1); };
    // Cairo's y grows downward, so a positive value is subtracted from the middle. With y = 100
    // and h = 150, zero falls at 175, most at 100 and -most at 250.
    auto py = [&](double v) { return y + 0.5 * h - 0.5 * h * v / most; };
    cairo_set_line_width(cr, 0.5);
    cairo_rectangle(cr, x0, y, w, h);
    cairo_stroke(cr);
    cairo_move_to(cr, x0, py(0));
    cairo_line_to(cr, x0 + w, py(0));
    cairo_stroke(cr);
    cairo_set_font_size(cr, 6.5);
    for (double v : {most / 1.1, -most / 1.1}) {
        cairo_move_to(cr, margin, py(v) + 2);
        cairo_show_text(cr, printed("%+.0f", v).c_str());
    }
    cairo_move_to(cr, margin, y - 4);
    cairo_show_text(cr, (std::string("Cumulative over (+) or short (-), ") + unit + ", against the allowance").c_str());
    // The allowance, dashed, either way.
    double dash = 3;
    cairo_set_dash(cr, &dash, 1, 0);
    for (int sign : {1, -1}) {
        bool drawing = false;
        for (size_t i = 0; i < n; ++i) {
            if (!std::isfinite(allowance[i])) {
                // Dropping the pen makes the next covered day begin with a move, so no dashed line
                // bridges days without an allowance.
                drawing = false;
                continue;
            }
            double v = sign * allowance[i];
            drawing ? cairo_line_to(cr, px(i), py(v)) : cairo_move_to(cr, px(i), py(v));
            drawing = true;
        }
        cairo_stroke(cr);
    }
    // The dash stays in the cairo context until it is cleared, and the cumulative line must be
    // solid.
    cairo_set_dash(cr, nullptr, 0, 0);
    cairo_set_line_width(cr, 1.2);
    for (size_t i = 0; i < n; ++i)
        i ? cairo_line_to(cr, px(i), py(m.rows[i].cumulative)) : cairo_move_to(cr, px(i), py(m.rows[i].cumulative));
    cairo_stroke(cr);
    cairo_set_font_size(cr, 6.5);
    cairo_move_to(cr, x0, y + h + 9);
    cairo_show_text(cr, m.rows.front().date.c_str());
    cairo_text_extents_t e;
    cairo_text_extents(cr, m.rows.back().date.c_str(), &e);
    cairo_move_to(cr, x0 + w - e.x_advance, y + h + 9);
    cairo_show_text(cr, m.rows.back().date.c_str());
}

// Each block takes the y that the block above returned, so wrapped lines push down whatever
// follows. Colour and font are set here for every month because the months share one context.
void page(cairo_t *cr, const Request &r, const Record &rec, const Record_month &m)
{
    Record_lines l = record_lines(rec, m);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    double y = text_at(cr, l.title, margin + 12, 14, 20);
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    for (const std::string &line : l.heading)
        y = text_at(cr, line, y, 8.5, 11.5);
    y += 5;
    for (const auto *part : {&l.verdicts, &l.deliveries}) {
        for (const std::string &line : *part)
            y = text_at(cr, line, y, 8, 10.5);
        y += 4;
    }
    cairo_select_font_face(cr, "monospace", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    y = text_at(cr, ledger_head_line(), y + 4, 6.2, 8);
    for (const Ledger_row &w : m.rows)
        y = text_at(cr, ledger_row_line(r, w), y, 6.2, 7.6);
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    // What is left between the plot's top and 30 points above the signature's baseline. At y = 500
    // that is 720 - 516 = 204, capped to 150; at y = 660 it is 44, too little, and the plot is
    // dropped.
    double room = page_height - margin - 30 - (y + 16);
    if (room > 60)
        plot(cr, m, rec.unit.name, y + 16, std::fmin(room, 150));
    text_at(cr, l.signature, page_height - margin, 9, 12);
}

} // namespace

bool record_pdf(const Request &r, const Record &rec, std::string &pdf)
{
    // The callback only appends, so an earlier content would end up in front of the PDF.
    pdf.clear();
    cairo_surface_t *surface = cairo_pdf_surface_create_for_stream(appended, &pdf, page_width, page_height);
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, "Monthly inventory record");
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, "dipstick");
    cairo_t *cr = cairo_create(surface);
    for (const Record_month &m : rec.months) {
        page(cr, r, rec, m);
        cairo_show_page(cr);
    }
    bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    // Finishing writes the rest of the document through the callback, so pdf is complete only
    // after this. The surface's status is therefore read afterwards, and the context's before it
    // is destroyed.
    cairo_surface_finish(surface);
    ok = ok && cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    // The font caches cairo and fontconfig keep for the process let go:
    // a program draws a record once, and leaves nothing behind.
    cairo_debug_reset_static_data();
    FcFini();
    return ok;
}

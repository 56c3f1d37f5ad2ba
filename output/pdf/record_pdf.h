// A month's record as a PDF, a page a month, drawn with cairo: the
// record's lines, its days, the cumulative over or short plotted against
// the allowance, and lines to sign. False where cairo could not draw it.
#pragma once
#include "output.h"

bool record_pdf(const Request &r, const Record &rec, std::string &pdf);

// The books' lines that more than one answer writes alike: a line by
// printf's rules, the worksheet's head, a day's row and a period's
// verdict, as the ledger's text and a month's record both print them.
#pragma once
#include "output.h"

#include <string>

__attribute__((format(printf, 1, 2))) std::string printed(const char *format, ...);
std::string ledger_head_line();
std::string ledger_row_line(const Request &r, const Ledger_row &w);
std::string period_line(const Period &p, const char *unit);

// A month's record in lines: its heading (the station, the tank, the
// month, the rule), its verdicts (each period's, the leak test's, the
// water's) and each delivery's room; the PDF prints the same lines.
struct Record_lines {
    std::string title;
    std::vector<std::string> heading, verdicts, deliveries;
    std::string signature;
};
Record_lines record_lines(const Record &rec, const Record_month &m);

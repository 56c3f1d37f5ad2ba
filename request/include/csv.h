// The one csv reader, to the common format: fields split by commas; a
// field in double quotes may hold commas, line ends and quotes (doubled);
// lines end in CR LF, LF or CR; a byte-order mark before the first line
// is passed over; an unquoted field loses the spaces and tabs around it.
// Its refusals name the text, the line (from 1) and the column.
#pragma once
#include "typed.h"

#include <string>
#include <vector>

// The fields of one line, which holds no line end outside quotes; a
// refusal of what is called name (line 1) where a quote is left open.
Refusal csv_fields(const std::string &line, const std::string &name, std::vector<std::string> &fields);

// A whole csv text: its header (the first line that is not blank), then
// every line that is not blank, each with the header's count of fields.
struct Csv_table {
    std::vector<std::string> names;
    long header_line = 0;
    std::vector<std::vector<std::string>> rows;
    std::vector<long> lines;   // each row's line
};
Refusal csv_table(const std::string &text, const std::string &name, Csv_table &t);

// Where the header has each known column (in any case), -1 where it has
// none: each of its names once and one of known (or of skipped, a column
// left unread), every one of needed there. A name of none is refused with
// why, where given, else with the known names.
Refusal csv_columns(const Csv_table &t, const std::string &name, const std::vector<std::string> &known,
                    const std::vector<std::string> &needed, std::vector<int> &at,
                    const std::vector<std::string> &skipped = {}, const std::string &why = "");

// Tank files and charts read from a path, for the front ends that are
// given one.
#include "request.h"

#include "exact.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

std::string file_text(const std::string &path, const std::string &what, std::string &text)
{
    FILE *f = fopen(path.c_str(), "rb");
    if (!f)
        return what + ": cannot read '" + shown(path) + "': " + strerror(errno);
    // A tank file or a chart is small: a larger file is no such file
    // (and a device that never ends is not read for ever).
    const size_t most = 64 << 20;
    text.clear();
    char buf[65536];
    errno = 0;
    for (size_t n; text.size() <= most && (n = fread(buf, 1, sizeof buf, f)) > 0;)
        text.append(buf, n);
    int error = ferror(f) ? errno : 0;
    bool failed = ferror(f);
    fclose(f);
    if (failed)
        return what + ": cannot read '" + shown(path) + "'" + (error ? std::string(": ") + strerror(error) : "");
    if (text.size() > most)
        return what + ": '" + shown(path) + "' is larger than 64 MiB";
    return "";
}

std::string read_chart(Asked &a, const std::string &path_in_file)
{
    const Shape *shape = shape_named(a.shape);
    if (!shape || !shape->is.charted || !a.chart.empty())
        return "";
    std::string chart = !a.dims.empty() ? a.dims[0] : path_in_file;
    if (chart.empty())
        return "a chart is read from a csv file: dipstick fill chart FILE.csv ...";
    if (std::string why = file_text(chart, "the chart", a.chart); !why.empty())
        return why;
    if (!a.dims.empty())
        a.dims.erase(a.dims.begin());
    a.chart_name = chart;
    return "";
}

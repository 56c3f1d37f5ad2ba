// The command line over any argument vector: the input is the words,
// each ended by a NUL (any bytes at all). Every run must end with status
// 0 and only finite numbers in its output, or with status 2 and nothing
// on standard output.
#include "cli.h"
#include "console.h"

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A word of the output that is no number: nan, inf (any case, any sign)
// or json's null.
bool has_no_number(const std::string &out)
{
    std::string w;
    for (size_t i = 0; i <= out.size(); ++i) {
        char c = i < out.size() ? static_cast<char>(tolower(static_cast<unsigned char>(out[i]))) : ' ';
        if (isalpha(static_cast<unsigned char>(c))) {
            w += c;
            continue;
        }
        if (w == "nan" || w == "inf" || w == "infinity" || w == "null")
            return true;
        w.clear();
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 4096)
        return 0;
    std::vector<std::string> args;
    std::string word;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            args.push_back(word);
            word.clear();
        } else {
            word += static_cast<char>(data[i]);
        }
    }
    if (!word.empty())
        args.push_back(word);
    if (args.empty())
        return 0;
    // Readings in bulk find an empty input.
    FILE *out = tmpfile(), *in = tmpfile();
    if (!out || !in) {
        if (out)
            fclose(out);
        if (in)
            fclose(in);
        return 0;
    }
    con_use(in, out);
    int status = cli(args);
    fflush(out);
    long n = ftell(out);
    std::string text(static_cast<size_t>(n > 0 ? n : 0), '\0');
    rewind(out);
    if (!text.empty() && fread(&text[0], 1, text.size(), out) != text.size())
        abort();
    con_use(nullptr, nullptr);
    fclose(out);
    fclose(in);
    if (status == 0 && has_no_number(text))
        abort();
    if (status == 2 && !text.empty())
        abort();
    if (status != 0 && status != 2)
        abort();
    return 0;
}

// Runs code against a console that reads a prepared input and records
// what is printed.
#pragma once
#include "console.h"

#include <cstdio>
#include <string>

class Console {
public:
    explicit Console(const std::string &input = "")
    {
        in_ = tmpfile();
        fwrite(input.data(), 1, input.size(), in_);
        rewind(in_);
        out_ = tmpfile();
        con_use(in_, out_);
    }
    ~Console()
    {
        con_use(nullptr, nullptr);
        fclose(out_);
        fclose(in_);
    }
    Console(const Console &) = delete;
    Console &operator=(const Console &) = delete;

    // Everything printed so far.
    std::string out()
    {
        fflush(out_);
        long end = ftell(out_);
        rewind(out_);
        std::string s(static_cast<size_t>(end), '\0');
        size_t n = fread(&s[0], 1, s.size(), out_);
        s.resize(n);
        fseek(out_, 0, SEEK_END);
        return s;
    }
    // What the console has not read yet.
    std::string rest()
    {
        std::string s;
        for (int c; (c = getc(in_)) != EOF;)
            s += static_cast<char>(c);
        return s;
    }

private:
    FILE *in_;
    FILE *out_;
};

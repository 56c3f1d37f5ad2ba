// Runs code against a console that reads a prepared input and records
// what is printed.
#pragma once
#include "console.h"

#include <cstdio>
#include <cstdlib>
#include <string>

class Console {
public:
    explicit Console(const std::string &input = "")
    {
        in_ = tmpfile();
        fwrite(input.data(), 1, input.size(), in_);
        rewind(in_);
        out_ = open_memstream(&buf_, &len_);
        con_use(in_, out_);
    }
    ~Console()
    {
        con_use(nullptr, nullptr);
        fclose(out_);
        free(buf_);
        fclose(in_);
    }
    Console(const Console &) = delete;
    Console &operator=(const Console &) = delete;

    // Everything printed so far.
    std::string out()
    {
        fflush(out_);
        return std::string(buf_, len_);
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
    char *buf_ = nullptr;
    size_t len_ = 0;
};

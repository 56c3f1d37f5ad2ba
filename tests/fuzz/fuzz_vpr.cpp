// The value printer over any conversion text and any value of its type.
// Input: 8 bytes of value, then the conversion text (up to its first NUL);
// for a text conversion the value is the rest after that NUL.
#include "console.h"
#include "valueio.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 8 || size > 8 + 600)
        return 0;
    unsigned char value[8];
    memcpy(value, data, 8);
    std::string rest(reinterpret_cast<const char *>(data + 8), size - 8);
    std::string conv = rest.substr(0, rest.find('\0'));
    std::string text = conv.size() < rest.size() ? rest.substr(conv.size() + 1) : "";

    static FILE *sink = fopen("/dev/null", "w");
    con_use(stdin, sink);
    {
        signed char code = cf(conv.c_str());
        // Each value lives in a buffer of exactly its own size, so that
        // reading past it is an overflow the sanitizer sees.
        switch (code) {
        case 1:
            vpr("label", text.c_str(), conv.c_str());
            break;
        case 0: {
            char *v = new char[1];
            memcpy(v, value, 1);
            vpr("", v, conv.c_str());
            delete[] v;
            break;
        }
        default: {
            size_t width = code == 6 || code == 7 || code == 8 ? 4 : code == 9 ? 8 : 2;
            unsigned char *v = new unsigned char[width];
            memcpy(v, value, width);
            vpr("", v, conv.c_str());
            delete[] v;
        }
        }
    }
    con_use(nullptr, nullptr);
    return 0;
}

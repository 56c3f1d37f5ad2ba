#include "term.h"

#include <cerrno>

#include <conio.h>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <shellapi.h>

namespace {

const int ctrl_c = 3;
const int ctrl_z = 26;     // the console's end-of-file key
const int esc = 27;

} // namespace

// A real console, not a file, a pipe or the NUL device (which _isatty
// also calls a character device).
bool term_is(FILE *in)
{
    int fd = _fileno(in);
    if (fd < 0 || !_isatty(fd))
        return false;
    HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    DWORD mode;
    return h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode) != 0;
}

// _getch reads one key without echo and without Enter and leaves the
// console's mode as it found it. Arrows and function keys come as two
// codes, 0 or 0xE0 and then the scan code: one key, an invalid one.
int term_key(FILE *)
{
    int c = _getch();
    if (c == 0 || c == 0xE0) {
        _getch();
        return esc;
    }
    if (c == ctrl_c) {
        fflush(stdout);
        ExitProcess(STATUS_CONTROL_C_EXIT);   // as a console program ends on Ctrl-C
    }
    return c == ctrl_z ? EOF : c;
}

// Windows inputs do not report "nothing yet": every failure is one.
bool term_wait(FILE *, int) { return false; }

void term_exact(FILE *out)
{
    fflush(out);
    _setmode(_fileno(out), _O_BINARY);
}

// Windows pipes and files block: nothing to wait for.
FILE *term_output(FILE *out) { return out; }

bool term_waiting(FILE *in)
{
    if (in->_cnt > 0)   // what the C runtime has read ahead
        return false;
    HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(in)));
    DWORD type = GetFileType(h), n = 0;
    if (type == FILE_TYPE_PIPE)
        return PeekNamedPipe(h, nullptr, 0, nullptr, &n, nullptr) && n == 0;
    return type == FILE_TYPE_CHAR;   // a console waits for its user
}

// The C runtime's argv went through the ANSI code page, which maps some
// characters to look-alike ASCII ones; the wide command line has them as
// they were typed.
std::vector<std::string> term_args(int argc, char **argv)
{
    int n = 0;
    LPWSTR *w = CommandLineToArgvW(GetCommandLineW(), &n);
    if (!w)
        return std::vector<std::string>(argv + 1, argv + argc);
    std::vector<std::string> args;
    for (int i = 1; i < n; ++i) {
        int len = WideCharToMultiByte(CP_UTF8, 0, w[i], -1, nullptr, 0, nullptr, nullptr);
        std::string a(len > 0 ? static_cast<size_t>(len) : 1, '\0');
        if (len > 0)
            WideCharToMultiByte(CP_UTF8, 0, w[i], -1, &a[0], len, nullptr, nullptr);
        a.resize(a.size() - 1);
        args.push_back(a);
    }
    LocalFree(w);
    return args;
}

int term_run_beside(const char *, int, char **)
{
    errno = ENOSYS;
    return -1;
}

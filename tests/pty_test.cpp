// The program on a pseudo-terminal of the test's own: the menu key is taken
// without echo and without Enter, and the terminal is left as it was found
// however the program ends.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

using clk = std::chrono::steady_clock;

bool same_settings(const termios &a, const termios &b)
{
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
           cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

class Terminal : public testing::Test {
protected:
    void SetUp() override
    {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master, 0);
        ASSERT_EQ(grantpt(master), 0);
        ASSERT_EQ(unlockpt(master), 0);
        name = ptsname(master);
        slave = open(name.c_str(), O_RDWR | O_NOCTTY);
        ASSERT_GE(slave, 0);
        ASSERT_EQ(tcgetattr(slave, &before), 0);
        launch();
    }

    // Starts what runs on the terminal: the program itself.
    virtual void launch() { start(DIPSTICK, nullptr); }

    // Runs prog with up to three arguments as the session leader of the
    // terminal, every signal at its default.
    void start(const char *prog, const char *a1, const char *a2 = nullptr, const char *a3 = nullptr)
    {
        pid = fork();
        if (pid == 0) {
            setsid();
            int fd = open(name.c_str(), O_RDWR);
            ioctl(fd, TIOCSCTTY, 0);
            dup2(fd, 0);
            dup2(fd, 1);
            dup2(fd, 2);
            for (int k = 3; k < 64; ++k)
                close(k);
            struct rlimit no_core = {0, 0};
            setrlimit(RLIMIT_CORE, &no_core);
            for (int sig = 1; sig < NSIG; ++sig)
                signal(sig, SIG_DFL);
            sigset_t none;
            sigemptyset(&none);
            sigprocmask(SIG_SETMASK, &none, nullptr);
            execl(prog, prog, a1, a2, a3, static_cast<char *>(nullptr));
            _exit(127);
        }
    }

    void TearDown() override
    {
        if (pid > 0 && !ended) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        close(slave);
        close(master);
    }

    // Reads what the program writes until `text` has appeared (true), the
    // program has ended, or five seconds have passed.
    bool wait_for(const std::string &text)
    {
        auto end = clk::now() + std::chrono::seconds(5);
        while (clk::now() < end) {
            if (screen.find(text) != std::string::npos)
                return true;
            drain(10);
            if (!ended && waitpid(pid, &status, WNOHANG) == pid)
                ended = true;
            if (ended && !drain(50))
                return screen.find(text) != std::string::npos;
        }
        return false;
    }

    // The same, for text that appears after the first `from` bytes.
    bool wait_for_after(size_t from, const std::string &text)
    {
        auto end = clk::now() + std::chrono::seconds(5);
        while (clk::now() < end) {
            if (screen.find(text, from) != std::string::npos)
                return true;
            drain(10);
        }
        return false;
    }

    static size_t count(const std::string &s, const std::string &what)
    {
        size_t n = 0;
        for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + 1))
            ++n;
        return n;
    }

    bool drain(int ms)
    {
        struct pollfd p = {master, POLLIN, 0};
        if (poll(&p, 1, ms) <= 0)
            return false;
        char buf[4096];
        ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0)
            return false;
        screen.append(buf, static_cast<size_t>(n));
        return true;
    }

    // True once the terminal has been put in key mode.
    bool wait_raw()
    {
        auto end = clk::now() + std::chrono::seconds(5);
        while (clk::now() < end) {
            termios t;
            if (tcgetattr(slave, &t) == 0 && !(t.c_lflag & ICANON) && !(t.c_lflag & ECHO))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    void type(const std::string &s) { ASSERT_EQ(write(master, s.data(), s.size()), static_cast<ssize_t>(s.size())); }

    int finish()
    {
        auto end = clk::now() + std::chrono::seconds(10);
        while (!ended && clk::now() < end) {
            drain(10);
            if (waitpid(pid, &status, WNOHANG) == pid)
                ended = true;
        }
        while (drain(20)) {
        }
        return ended ? status : -1;
    }

    bool left_as_found()
    {
        termios after;
        return tcgetattr(slave, &after) == 0 && same_settings(before, after);
    }

    int master = -1, slave = -1;
    std::string name, screen;
    termios before{};
    pid_t pid = -1;
    int status = 0;
    bool ended = false;
};

TEST_F(Terminal, KeyIsNotEchoedAndNeedsNoEnter)
{
    ASSERT_TRUE(wait_for("(A-I) ? "));
    ASSERT_TRUE(wait_raw());
    type("b");
    ASSERT_TRUE(wait_for("Tank diameter [10] ? "));
    size_t p = screen.find("(A-I) ? ");
    EXPECT_EQ(screen.substr(p, screen.find("Tank diameter") - p), "(A-I) ? \r\n");
    type("\n\n\n");
    int st = finish();
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 0);
    EXPECT_NE(screen.find("Total volume of tank = 523.599"), std::string::npos);
    EXPECT_NE(screen.find("Tank volume = 100.00%, stick wetted length = 10.00"), std::string::npos);
    EXPECT_TRUE(left_as_found());
}

// A key that sends an escape sequence is one invalid key; the valid key
// right behind it is taken.
TEST_F(Terminal, CursorAndFunctionKeysAreOneInvalidKey)
{
    ASSERT_TRUE(wait_for("(A-I) ? "));
    ASSERT_TRUE(wait_raw());
    for (const char *key : {"\033[A", "\033OP", "\033[15~", "\033x", "\033[1;5D"}) {
        SCOPED_TRACE(key + 1);
        size_t from = screen.size();
        type(key);
        type("j");   // invalid too, so the program stays at the key prompt
        ASSERT_TRUE(wait_for_after(from, "\aNOT A VALID OPTION\r\n(A-I) ? \r\n\aNOT A VALID OPTION\r\n(A-I) ? "));
        drain(100);
        EXPECT_EQ(count(screen.substr(from), "NOT A VALID OPTION"), 2u);
    }
    type("\033[Ba");   // Down, then a: the cylinder, not the sphere
    ASSERT_TRUE(wait_for("Tank diameter [10] ? "));
    EXPECT_EQ(screen.find("Total volume"), std::string::npos);
    kill(pid, SIGKILL);
}

// Esc alone is one invalid key once the rest of a sequence fails to come.
TEST_F(Terminal, LoneEscapeIsOneInvalidKey)
{
    ASSERT_TRUE(wait_for("(A-I) ? "));
    ASSERT_TRUE(wait_raw());
    type("\033");
    ASSERT_TRUE(wait_for("\aNOT A VALID OPTION\r\n(A-I) ? "));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    type("b");
    ASSERT_TRUE(wait_for("Tank diameter [10] ? "));
    EXPECT_EQ(count(screen, "NOT A VALID OPTION"), 1u);
    type("\n\n\n");
    ASSERT_TRUE(wait_for("Total volume of tank = 523.599"));
    kill(pid, SIGKILL);
}

// The terminal's end-of-file key ends the input at the key prompt as it
// does at a line prompt.
TEST_F(Terminal, EndOfFileKeyAtTheKeyPrompt)
{
    ASSERT_TRUE(wait_for("(A-I) ? "));
    ASSERT_TRUE(wait_raw());
    type("\004");
    int st = finish();
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 1);
    EXPECT_EQ(screen.substr(screen.find("(A-I) ? ")), "(A-I) ? \r\n");
    EXPECT_TRUE(left_as_found());
}

TEST_F(Terminal, EndOfInputAtAPrompt)
{
    ASSERT_TRUE(wait_for("(A-I) ? "));
    ASSERT_TRUE(wait_raw());
    type("a");
    ASSERT_TRUE(wait_for("Tank diameter [10] ? "));
    type("\004");   // end of file on an empty line
    int st = finish();
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 1);
    EXPECT_EQ(screen.substr(screen.size() - 2), "\r\n");
    EXPECT_TRUE(left_as_found());
}

TEST_F(Terminal, InterruptWhileAwaitingTheKey)
{
    ASSERT_TRUE(wait_for("(A-I) ? "));
    ASSERT_TRUE(wait_raw());
    type("\003");   // Ctrl-C
    int st = finish();
    ASSERT_TRUE(WIFSIGNALED(st));
    EXPECT_EQ(WTERMSIG(st), SIGINT);
    EXPECT_TRUE(left_as_found());
}

class TerminalSignal : public Terminal, public testing::WithParamInterface<int> {};

TEST_P(TerminalSignal, RestoresThenTakesItsEffect)
{
    ASSERT_TRUE(wait_for("(A-I) ? "));
    ASSERT_TRUE(wait_raw());
    kill(pid, GetParam());
    int st = finish();
    ASSERT_TRUE(WIFSIGNALED(st));
    EXPECT_EQ(WTERMSIG(st), GetParam());
    EXPECT_TRUE(left_as_found());
}

INSTANTIATE_TEST_SUITE_P(Signals, TerminalSignal,
                         testing::Values(SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE,
                                         SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ),
                         [](const testing::TestParamInfo<int> &p) { return std::string(sigabbrev_np(p.param)); });

// Under a shell with job control: stopped at the key prompt, the program
// leaves the terminal as it found it; after `fg` the key is taken again
// without echo and without Enter.
class JobControl : public Terminal, public testing::WithParamInterface<int> {
protected:
    void launch() override { start("/bin/bash", "-mc", "\"$0\"; read x; fg", DIPSTICK); }

    // The shell's child, the program, once it has started.
    pid_t program()
    {
        std::string path = "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children";
        FILE *f = fopen(path.c_str(), "r");
        long child = 0;
        if (f) {
            if (fscanf(f, "%ld", &child) != 1)
                child = 0;
            fclose(f);
        }
        return static_cast<pid_t>(child);
    }

    bool stopped(pid_t p)
    {
        auto end = clk::now() + std::chrono::seconds(5);
        while (clk::now() < end) {
            std::string path = "/proc/" + std::to_string(p) + "/stat";
            FILE *f = fopen(path.c_str(), "r");
            char st = 0;
            if (f) {
                if (fscanf(f, "%*d (%*[^)]) %c", &st) != 1)
                    st = 0;
                fclose(f);
            }
            if (st == 'T')
                return true;
            drain(10);
        }
        return false;
    }
};

TEST_P(JobControl, StopRestoresAndContinueResumesKeyMode)
{
    ASSERT_TRUE(wait_for("(A-I) ? "));
    ASSERT_TRUE(wait_raw());
    pid_t p = program();
    ASSERT_GT(p, 0);
    if (GetParam() == SIGTSTP)
        type("\032");   // Ctrl-Z
    else
        kill(p, GetParam());
    ASSERT_TRUE(stopped(p));
    EXPECT_TRUE(left_as_found());
    size_t from = screen.size();
    type("\n");         // the shell's `read`; then `fg`
    ASSERT_TRUE(wait_raw());
    type("b");
    ASSERT_TRUE(wait_for_after(from, "Tank diameter [10] ? "));
    EXPECT_EQ(screen.find("NOT A VALID OPTION"), std::string::npos);
    size_t t = screen.find("Tank diameter", from);
    EXPECT_NE(screen.substr(t - 3, 3), "b\r\n");            // not echoed
    type("\n\n\n");
    int st = finish();
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 0);
    EXPECT_NE(screen.find("Tank volume = 100.00%, stick wetted length = 10.00"), std::string::npos);
    EXPECT_TRUE(left_as_found());
}

INSTANTIATE_TEST_SUITE_P(Stops, JobControl, testing::Values(SIGTSTP, SIGTTIN, SIGTTOU),
                         [](const testing::TestParamInfo<int> &p) { return std::string(sigabbrev_np(p.param)); });

} // namespace

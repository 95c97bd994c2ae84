// simmodule: opens a pseudo-terminal pair, prints "PTY <path>" for the end
// the tool opens, and behaves as the radar module on the other end.
//   --record FILE     every received chunk: "<microseconds> <hex>"
//   --commands FILE   every command line received
//   --rate N          lines or frames per second of the streams
//   --fft-len N, --fft-piece N
//   --key=value       further stream options
#include "module.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <pty.h>
#include <string>
#include <termios.h>
#include <unistd.h>

int main(int argc, char** argv) {
    sim::Options o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--record")
            o.record_path = next();
        else if (a == "--commands")
            o.commands_path = next();
        else if (a == "--rate")
            o.rate = std::stod(next());
        else if (a == "--fft-len")
            o.fft_len = std::stoi(next());
        else if (a == "--fft-piece")
            o.fft_piece = std::stoi(next());
        else if (a.rfind("--", 0) == 0 && a.find('=') != std::string::npos)
            o.extra[a.substr(2, a.find('=') - 2)] = a.substr(a.find('=') + 1);
        else {
            std::fprintf(stderr, "simmodule: unknown option %s\n", a.c_str());
            return 2;
        }
    }
    int master = -1, slave = -1;
    char name[256] = {0};
    termios tio{};
    cfmakeraw(&tio);
    if (openpty(&master, &slave, name, &tio, nullptr) != 0) {
        std::perror("openpty");
        return 1;
    }
    // Keep our own handle on the slave end: the pair then survives the tool
    // closing and reopening its port, and its raw mode stays set.
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    std::printf("PTY %s\n", name);
    std::fflush(stdout);
    sim::Module m(master, o);
    int rc = m.run();
    ::close(master);
    ::close(slave);
    return rc;
}

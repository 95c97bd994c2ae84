// simmodule: opens a pseudo-terminal pair, prints "PTY <path>" for the end
// the tool opens, and behaves as the radar module on the other end.
//   --record FILE     every received chunk: "<microseconds> <hex>"
//   --commands FILE   every command line received
//   --rate N          lines or frames per second of the streams
//   --fft-len N, --fft-piece N
//   --key=value       further stream options
//   --help            the options and the commands it answers
#include "module.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pty.h>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace {

const char kUsage[] =
    "usage: simmodule [options]\n"
    "Opens a pseudo-terminal pair, prints \"PTY <path>\" and acts as the radar\n"
    "module on it: type that path into the tool's port box and press Connect.\n"
    "\n"
    "options:\n"
    "  --rate N          lines (or frames) per second of the streams (default 200)\n"
    "  --fft-len N       bins of an FFT frame (default 64)\n"
    "  --fft-piece N     values per FFT piece line (default 16)\n"
    "  --fft-peak=N      bin of the FFT peak (default fft-len / 4)\n"
    "  --motion=DIGITS   pattern of detection values, repeated (e.g. 1110000)\n"
    "  --loc-fn0=N       first frame number of the location streams (default 0)\n"
    "  --record FILE     write every received chunk as \"<microseconds> <hex>\"\n"
    "  --commands FILE   write every command line received\n"
    "  --fwupd-stop-after=K  loader: answer nothing after block K\n"
    "  --fwupd-ack-delay=MS  loader: send each acknowledgement MS ms late\n"
    "  --fwupd-image=FILE    loader: write the received image there at the finish frame\n"
    "  -h, --help        print this text and exit\n"
    "\n"
    "commands it answers (from the tool, ended by CR or LF; 0x1A resets):\n"
    "  det motion | det fft | det loc2d | det loc3d    start that stream\n"
    "  rftest FRAMES INTERVAL TX RX START END          stream FIFO frames\n"
    "  fwupd    enter the firmware loader (frames by length, AC4B per frame,\n"
    "           NAK on a bad checksum, 0x11 leaves with APP READY)\n"
    "  ver, echo WORDS, fill N HEX, flood N [LEN]\n"
    "  locflood N [RATE], fifoflood N [BINS] [RATE], livemix NLOC NFIFO [BINS] [RATE],\n"
    "  junk N [SEED], burst N\n"
    "any other command is answered \"OK <word>\".\n"
    "\n"
    "control lines on standard input: say TEXT, raw HEX, flood N [LEN],\n"
    "fill N HEX, stop, close, quit.\n";

} // namespace

int main(int argc, char** argv) {
    sim::Options o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        // A value that is not a number ends the run with a message, not an abort.
        auto num = [&]() -> double {
            const std::string v = next();
            try {
                size_t used = 0;
                const double d = std::stod(v, &used);
                if (used == v.size())
                    return d;
            } catch (const std::exception&) {
            }
            std::fprintf(stderr, "simmodule: %s needs a number, not '%s' (see --help)\n", a.c_str(), v.c_str());
            std::exit(2);
        };
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (a == "--record")
            o.record_path = next();
        else if (a == "--commands")
            o.commands_path = next();
        else if (a == "--rate")
            o.rate = num();
        else if (a == "--fft-len")
            o.fft_len = int(num());
        else if (a == "--fft-piece")
            o.fft_piece = int(num());
        else if (a.rfind("--", 0) == 0 && a.find('=') != std::string::npos)
            o.extra[a.substr(2, a.find('=') - 2)] = a.substr(a.find('=') + 1);
        else {
            std::fprintf(stderr, "simmodule: unknown option %s (see --help)\n", a.c_str());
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

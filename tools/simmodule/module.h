#pragma once
// The simulated module. It owns the master end of a pseudo-terminal pair; the
// tool opens the slave end as its serial port.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace sim {

using Clock = std::chrono::steady_clock;

struct Options {
    std::string record_path;          // every received chunk with its arrival time
    std::string commands_path;        // every command line received
    double rate = 200.0;              // lines (or frames) per second of the streams
    int fft_len = 64;                 // bins of an FFT frame
    int fft_piece = 16;               // values per FFT piece line
    std::map<std::string, std::string> extra; // --key=value options for the streams
};

class Module;

// A stream emits lines on its own schedule until the module is reset.
class Stream {
public:
    virtual ~Stream() = default;
    // Called when due; writes lines through m.send_line and returns the time it
    // wants to be called next.
    virtual Clock::time_point tick(Module& m, Clock::time_point now) = 0;
};

// A command handler gets the words after the command word.
using CommandHandler = std::function<void(Module&, const std::vector<std::string>& args)>;

// Commands register themselves from their own source files.
struct CommandRegistrar {
    CommandRegistrar(const std::string& word, CommandHandler h);
};
// "det <kind>" sub-commands register a stream factory.
using StreamFactory = std::function<std::unique_ptr<Stream>(Module&, const std::vector<std::string>& args)>;
struct DetRegistrar {
    DetRegistrar(const std::string& kind, StreamFactory f);
};

class Module {
public:
    Module(int master_fd, Options opts);
    int run(); // the poll loop; returns the exit code

    // Output towards the tool.
    void send_line(const std::string& text); // adds "\n"
    void send_raw(const std::string& bytes);

    // Queues count numbered lines of len bytes (flood_line), sent at full speed.
    void start_flood(long long count, int len);
    void start_stream(std::unique_ptr<Stream> s);
    void stop_streams();
    const Options& options() const { return opts_; }
    // Bytes queued towards the tool and not yet taken by it, so a stream at
    // full speed can wait for the tool instead of growing the buffer.
    std::size_t pending_output() const { return out_.size(); }

    // Loader mode takes raw bytes instead of command lines.
    void set_byte_handler(std::function<void(Module&, const unsigned char*, size_t)> h) { byte_handler_ = std::move(h); }
    void clear_byte_handler() { byte_handler_ = nullptr; }

private:
    void on_bytes(const unsigned char* p, size_t n);
    void on_command(const std::string& line);
    void on_control(const std::string& line);
    void record(const unsigned char* p, size_t n);
    void flush_out();
    void refill_flood();

    int fd_;
    Options opts_;
    Clock::time_point t0_;
    std::string line_;
    std::string out_;
    std::vector<std::pair<Clock::time_point, std::unique_ptr<Stream>>> streams_;
    std::function<void(Module&, const unsigned char*, size_t)> byte_handler_;
    FILE* rec_ = nullptr;
    FILE* cmds_ = nullptr;
    bool closed_ = false;
    bool quit_ = false;
    // "flood": lines still to send, made as the tool takes them so the
    // output buffer stays small.
    long long flood_left_ = 0;
    long long flood_seq_ = 0;
    int flood_len_ = 80;
};

// The text of flood line n of length len (without its LF).
std::string flood_line(long long n, int len);

// Helpers for streams.
// One FIFO frame: its header, then its words 16 to a data line.
void send_fifo_frame(Module& m, std::uint32_t number, const std::vector<std::uint32_t>& words);
std::vector<std::string> split_words(const std::string& s);
std::string opt(const Module& m, const std::string& key, const std::string& fallback);

} // namespace sim

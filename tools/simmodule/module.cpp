#include "module.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <sstream>
#include <unistd.h>

namespace sim {
namespace {

std::map<std::string, CommandHandler>& commands() {
    static std::map<std::string, CommandHandler> m;
    return m;
}
std::map<std::string, StreamFactory>& det_kinds() {
    static std::map<std::string, StreamFactory> m;
    return m;
}

std::string hex(const unsigned char* p, size_t n) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    s.reserve(n * 2);
    for (size_t i = 0; i < n; ++i) {
        s.push_back(digits[p[i] >> 4]);
        s.push_back(digits[p[i] & 15]);
    }
    return s;
}

std::string unhex(const std::string& h) {
    std::string out;
    for (size_t i = 0; i + 1 < h.size(); i += 2)
        out.push_back(char(std::stoi(h.substr(i, 2), nullptr, 16)));
    return out;
}

// The most output kept for a tool that does not read: a few seconds of any
// stream at the usual rates.
constexpr size_t kBacklogCap = 256 * 1024;
// How often a full link is looked at again without a sign from the tool.
constexpr auto kLinkFullLook = std::chrono::milliseconds(100);

} // namespace

CommandRegistrar::CommandRegistrar(const std::string& word, CommandHandler h) { commands()[word] = std::move(h); }
DetRegistrar::DetRegistrar(const std::string& kind, StreamFactory f) { det_kinds()[kind] = std::move(f); }

std::vector<std::string> split_words(const std::string& s) {
    std::istringstream in(s);
    std::vector<std::string> w;
    std::string x;
    while (in >> x)
        w.push_back(x);
    return w;
}

void send_fifo_frame(Module& m, std::uint32_t number, const std::vector<std::uint32_t>& words) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "[FIFO] H %08X %zu", number, words.size());
    m.send_line(buf);
    std::string line;
    for (size_t i = 0; i < words.size(); ++i) {
        if (i % 16 == 0)
            line = "[FIFO] D";
        std::snprintf(buf, sizeof buf, " %08X", words[i]);
        line += buf;
        if (i % 16 == 15 || i + 1 == words.size())
            m.send_line(line);
    }
}

std::string opt(const Module& m, const std::string& key, const std::string& fallback) {
    auto it = m.options().extra.find(key);
    return it == m.options().extra.end() ? fallback : it->second;
}

Module::Module(int master_fd, Options opts) : fd_(master_fd), opts_(std::move(opts)), t0_(Clock::now()) {
    if (!opts_.record_path.empty())
        rec_ = std::fopen(opts_.record_path.c_str(), "w");
    if (!opts_.commands_path.empty())
        cmds_ = std::fopen(opts_.commands_path.c_str(), "w");
}

void Module::send_line(const std::string& text) { out_ += text + "\n"; }
void Module::send_raw(const std::string& bytes) { out_ += bytes; }

void Module::start_stream(std::unique_ptr<Stream> s) { streams_.emplace_back(Clock::now(), std::move(s)); }
void Module::stop_streams() { streams_.clear(); }

void Module::record(const unsigned char* p, size_t n) {
    if (!rec_)
        return;
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - t0_).count();
    std::fprintf(rec_, "%lld %s\n", static_cast<long long>(us), hex(p, n).c_str());
    std::fflush(rec_);
}

void Module::on_bytes(const unsigned char* p, size_t n) {
    record(p, n);
    if (byte_handler_) {
        byte_handler_(*this, p, n);
        return;
    }
    for (size_t i = 0; i < n; ++i) {
        const unsigned char c = p[i];
        if (c == 0x1A) { // reset: drop the partial line, stop streaming
            line_.clear();
            stop_streams();
            send_line("RESET");
        } else if (c == '\r' || c == '\n') {
            if (!line_.empty())
                on_command(line_);
            line_.clear();
        } else {
            line_.push_back(char(c));
        }
    }
}

void Module::on_command(const std::string& line) {
    if (cmds_) {
        std::fprintf(cmds_, "%s\n", line.c_str());
        std::fflush(cmds_);
    }
    auto words = split_words(line);
    if (words.empty())
        return;
    const std::string word = words[0];
    words.erase(words.begin());
    if (word == "ver") {
        send_line("HALVIX-SIM v1.0.0");
        return;
    }
    if (word == "det" && !words.empty()) {
        auto it = det_kinds().find(words[0]);
        if (it != det_kinds().end()) {
            stop_streams();
            std::vector<std::string> rest(words.begin() + 1, words.end());
            if (auto s = it->second(*this, rest))
                start_stream(std::move(s));
            return;
        }
    }
    auto it = commands().find(word);
    if (it != commands().end()) {
        it->second(*this, words);
        return;
    }
    send_line("OK " + word);
}

// Control lines on stdin drive the module from a test:
//   say <text>   send a line to the tool
//   raw <hex>    send raw bytes
//   flood <n> [len]  send n numbered lines of len bytes (default 80) at full speed
//   fill <n> <hex>   send n copies of one byte (no line end)
//   close        close the module's end (the tool sees the port vanish) and exit
//   quit         exit
void Module::on_control(const std::string& line) {
    if (line.rfind("say ", 0) == 0)
        send_line(line.substr(4));
    else if (line.rfind("raw ", 0) == 0)
        send_raw(unhex(line.substr(4)));
    else if (line == "close")
        closed_ = true;
    else if (line == "quit")
        quit_ = true;
    else if (line == "stop")
        stop_streams();
    else if (line.rfind("flood ", 0) == 0) {
        auto w = split_words(line.substr(6));
        if (!w.empty())
            start_flood(std::stoll(w[0]), w.size() > 1 ? std::stoi(w[1]) : 80);
    } else if (line.rfind("fill ", 0) == 0) {
        auto w = split_words(line.substr(5));
        if (w.size() == 2)
            out_.append(size_t(std::stoll(w[0])), char(std::stoi(w[1], nullptr, 16)));
    }
}

std::string flood_line(long long n, int len) {
    char head[32];
    const int h = std::snprintf(head, sizeof head, "%010lld:", n);
    std::string s(head, size_t(h));
    s.append(size_t(std::max(0, len - h)), char('a' + n % 26));
    return s;
}

void Module::start_flood(long long count, int len) {
    flood_left_ += std::max(0LL, count);
    flood_len_ = std::max(12, len);
}

void Module::refill_flood() {
    while (flood_left_ > 0 && out_.size() < 256 * 1024) {
        out_ += flood_line(flood_seq_++, flood_len_);
        out_ += '\n';
        --flood_left_;
    }
}

void Module::flush_out() {
    size_t off = 0; // erase once at the end: a large buffer is not shifted per write
    for (;;) {
        if (flood_left_ > 0 && out_.size() - off < 64 * 1024) {
            out_.erase(0, off);
            off = 0;
            refill_flood();
        }
        if (off >= out_.size())
            break;
        ssize_t w = ::write(fd_, out_.data() + off, out_.size() - off);
        if (w > 0) {
            off += size_t(w);
            continue;
        }
        if (w < 0 && errno == EINTR)
            continue;
        break; // EAGAIN: the tool reads slower than we write; try again next turn
    }
    out_.erase(0, off);
}

int Module::run() {
    std::string ctl;
    bool stdin_open = true;
    unsigned char buf[65536];
    while (!quit_ && !closed_) {
        auto now = Clock::now();
        for (auto& [due, s] : streams_) {
            // Catch up on what is due, but let a burst yield to reading.
            int guard = 0;
            while (due <= now && guard++ < 1000 && !streams_.empty()) {
                // With that much unread, the tool is gone or stalled: the
                // stream goes on, and what it says is lost, as on a real link.
                const size_t before = out_.size();
                due = s->tick(*this, now);
                if (before >= kBacklogCap && out_.size() > before)
                    out_.resize(before);
            }
            if (streams_.empty())
                break;
        }
        flush_out();
        // Output left over means the link is full: wait for the tool to take
        // some (POLLOUT) rather than waking at every stream period for
        // nothing; the streams catch up when it does, or at the next look.
        // Otherwise sleep until the next stream is due, to the nanosecond: a
        // timeout in whole milliseconds would poll with zero and spin.
        const bool link_full = !out_.empty();
        auto wake = Clock::now() + (link_full ? kLinkFullLook : std::chrono::milliseconds(50));
        if (!link_full)
            for (auto& [due, s] : streams_)
                wake = std::min(wake, due);
        const auto wait = std::max(Clock::duration::zero(), wake - Clock::now());
        const auto secs = std::chrono::duration_cast<std::chrono::seconds>(wait);
        const timespec timeout{time_t(secs.count()), long(std::chrono::nanoseconds(wait - secs).count())};
        const bool want_out = !out_.empty() || flood_left_ > 0;
        pollfd fds[2] = {{fd_, short(POLLIN | (want_out ? POLLOUT : 0)), 0}, {0, POLLIN, 0}};
        int n = ::ppoll(fds, stdin_open ? 2 : 1, &timeout, nullptr);
        if (n < 0 && errno != EINTR)
            return 1;
        if (n <= 0)
            continue;
        if (fds[0].revents & POLLIN) {
            ssize_t r = ::read(fd_, buf, sizeof buf);
            if (r > 0)
                on_bytes(buf, size_t(r));
        }
        if (stdin_open && (fds[1].revents & (POLLIN | POLLHUP))) {
            char cb[4096];
            ssize_t r = ::read(0, cb, sizeof cb);
            if (r <= 0) {
                stdin_open = false; // the test is gone: keep serving until killed
            } else {
                ctl.append(cb, size_t(r));
                size_t pos;
                while ((pos = ctl.find('\n')) != std::string::npos) {
                    on_control(ctl.substr(0, pos));
                    ctl.erase(0, pos + 1);
                }
            }
        }
    }
    flush_out();
    if (rec_)
        std::fclose(rec_);
    if (cmds_)
        std::fclose(cmds_);
    return 0;
}

} // namespace sim

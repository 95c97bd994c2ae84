// The firmware loader: "fwupd" leaves the command line and reads frames.
//   A5 5A            handshake
//   5A 01 / 5A 02    start / finish
//   31 + 4 address bytes (big-endian) + 2048 data bytes + checksum
//                    one block; the checksum is the sum of address and data
//                    bytes modulo 256
//   11               leave the loader, printing "APP READY"
// Frames are read by length: after 0x31 exactly 2053 more bytes are taken,
// whatever they hold. The other codes count only at a frame boundary, where
// any other byte is skipped; 0x1A does not reset the loader. A frame left
// incomplete for 500 ms is dropped. Each frame is answered with one "AC4B"
// line; a block with a bad checksum gets "NAK" instead.
// Options:
//   --fwupd-stop-after=K   answer nothing after block K (counted from the
//                          start frame) until the loader is left
//   --fwupd-ack-delay=MS   send each acknowledgement MS ms late
//   --fwupd-image=FILE     at the finish frame, write the blocks' data there,
//                          from the lowest block address, gaps as 0xFF
#include "module.h"

#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <string>

namespace sim {
namespace {

constexpr size_t kBlockFrame = 2054;
constexpr size_t kBlockData = 2048;
constexpr auto kStaleFrame = std::chrono::milliseconds(500);

long long to_ll(const std::string& s, long long fallback) {
    try {
        return s.empty() ? fallback : std::stoll(s);
    } catch (...) {
        return fallback;
    }
}

class Loader {
public:
    explicit Loader(const Module& m)
        : stop_after_(to_ll(opt(m, "fwupd-stop-after", ""), -1)),
          ack_delay_(std::chrono::milliseconds(to_ll(opt(m, "fwupd-ack-delay", "0"), 0))),
          image_path_(opt(m, "fwupd-image", "")) {}

    bool active = true;

    void bytes(Module& m, const unsigned char* p, size_t n) {
        const auto now = Clock::now();
        if (!frame_.empty() && now - last_byte_ > kStaleFrame)
            frame_.clear();
        last_byte_ = now;
        for (size_t i = 0; i < n && active; ++i) {
            frame_.push_back(char(p[i]));
            take(m);
        }
    }

    // Sends the acknowledgements that are due; the time of the next one.
    Clock::time_point flush_acks(Module& m, Clock::time_point now) {
        while (!acks_.empty() && acks_.front() <= now) {
            m.send_line("AC4B");
            acks_.pop_front();
        }
        return acks_.empty() ? now + std::chrono::milliseconds(2) : acks_.front();
    }

private:
    // Acts on the frame collected so far once it is complete.
    void take(Module& m) {
        const auto b = [&](size_t i) { return static_cast<unsigned char>(frame_[i]); };
        switch (b(0)) {
        case 0x31:
            if (frame_.size() == kBlockFrame)
                block(m);
            return;
        case 0xA5:
        case 0x5A:
            if (frame_.size() < 2)
                return;
            if (b(0) == 0xA5 && b(1) == 0x5A)
                answer(m);
            else if (b(0) == 0x5A && b(1) == 0x01)
                start(m);
            else if (b(0) == 0x5A && b(1) == 0x02)
                finish(m);
            frame_.clear();
            return;
        case 0x11:
            frame_.clear();
            active = false;
            m.send_line("APP READY");
            return;
        default:
            frame_.clear(); // not a frame: skipped
        }
    }

    void answer(Module& m) {
        if (silent_)
            return;
        if (ack_delay_.count() <= 0)
            m.send_line("AC4B");
        else
            acks_.push_back(Clock::now() + ack_delay_);
    }

    void start(Module& m) {
        blocks_.clear();
        block_count_ = 0;
        answer(m);
    }

    void block(Module& m) {
        unsigned sum = 0;
        for (size_t i = 1; i < kBlockFrame - 1; ++i)
            sum += static_cast<unsigned char>(frame_[i]);
        const bool ok = (sum & 0xFF) == static_cast<unsigned char>(frame_[kBlockFrame - 1]);
        if (!ok) {
            frame_.clear();
            m.send_line("NAK");
            return;
        }
        std::uint32_t addr = 0;
        for (size_t i = 1; i <= 4; ++i)
            addr = addr << 8 | static_cast<unsigned char>(frame_[i]);
        blocks_[addr] = frame_.substr(5, kBlockData);
        frame_.clear();
        ++block_count_;
        if (stop_after_ >= 0 && block_count_ > stop_after_)
            silent_ = true;
        answer(m);
    }

    void finish(Module& m) {
        if (!silent_ && !image_path_.empty())
            write_image();
        answer(m);
    }

    void write_image() const {
        std::string image;
        if (!blocks_.empty()) {
            const std::uint64_t first = blocks_.begin()->first;
            for (const auto& [addr, data] : blocks_) {
                const std::uint64_t off = addr - first;
                if (image.size() < off)
                    image.append(size_t(off - image.size()), char(0xFF));
                image.replace(size_t(off), data.size(), data);
            }
        }
        const std::string tmp = image_path_ + ".part";
        if (FILE* f = std::fopen(tmp.c_str(), "wb")) {
            std::fwrite(image.data(), 1, image.size(), f);
            std::fclose(f);
            std::rename(tmp.c_str(), image_path_.c_str());
        }
    }

    const long long stop_after_;
    const std::chrono::milliseconds ack_delay_;
    const std::string image_path_;
    std::string frame_;
    Clock::time_point last_byte_{};
    std::deque<Clock::time_point> acks_;
    std::map<std::uint32_t, std::string> blocks_;
    long long block_count_ = 0;
    bool silent_ = false;
};

// The loader of the moment. The byte handler is a plain function, so leaving
// the loader from inside it destroys nothing that is still running.
std::shared_ptr<Loader> g_loader;

void loader_bytes(Module& m, const unsigned char* p, size_t n) {
    std::shared_ptr<Loader> l = g_loader;
    if (!l)
        return m.clear_byte_handler();
    l->bytes(m, p, n);
    if (!l->active)
        m.clear_byte_handler();
}

// Sends late acknowledgements on time.
class AckClock : public Stream {
public:
    explicit AckClock(std::shared_ptr<Loader> l) : loader_(std::move(l)) {}
    Clock::time_point tick(Module& m, Clock::time_point now) override {
        if (!loader_->active)
            return now + std::chrono::hours(1);
        return loader_->flush_acks(m, now);
    }

private:
    std::shared_ptr<Loader> loader_;
};

const CommandRegistrar fwupd("fwupd", [](Module& m, const std::vector<std::string>&) {
    g_loader = std::make_shared<Loader>(m);
    m.set_byte_handler(&loader_bytes);
    m.start_stream(std::make_unique<AckClock>(g_loader));
    m.send_line("LOADER READY");
});

} // namespace
} // namespace sim

// Commands for exercising the serial link itself (not the radar's):
//   echo <words>       one line back with the words
//   fill <n> <hex>     n copies of one byte, no line end
//   flood <n> [len]    n numbered lines of len bytes at full speed
#include "module.h"

#include <string>

namespace {

sim::CommandRegistrar echo_cmd("echo", [](sim::Module& m, const std::vector<std::string>& args) {
    std::string s;
    for (const auto& a : args)
        s += (s.empty() ? "" : " ") + a;
    m.send_line(s);
});

sim::CommandRegistrar fill_cmd("fill", [](sim::Module& m, const std::vector<std::string>& args) {
    if (args.size() != 2)
        return m.send_line("ERR fill <n> <hex>");
    m.send_raw(std::string(size_t(std::stoll(args[0])), char(std::stoi(args[1], nullptr, 16))));
});

sim::CommandRegistrar flood_cmd("flood", [](sim::Module& m, const std::vector<std::string>& args) {
    if (args.empty())
        return m.send_line("ERR flood <n> [len]");
    m.start_flood(std::stoll(args[0]), args.size() > 1 ? std::stoi(args[1]) : 80);
});

} // namespace

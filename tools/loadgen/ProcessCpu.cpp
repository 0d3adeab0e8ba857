/*
 * Takes a snapshot of /proc and adds up, for each group, the CPU time of the processes whose chain
 * of parents leads to a watched pid. The figures are running totals, so the use over a period is
 * the difference between two readings.
 */
#include "ProcessCpu.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace tess::loadgen {

namespace {

struct Stat {
    pid_t parent = 0;
    double seconds = 0;  // utime + stime + cutime + cstime
};

bool ReadStat(pid_t pid, Stat& out) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(in, text)) return false;
    // The command name may hold spaces and parentheses: the fields start after its last ')'.
    const auto close = text.rfind(')');
    if (close == std::string::npos) return false;
    // Skips the parenthesis and the space after it, so the first field read is the state.
    std::istringstream fields(text.substr(close + 2));
    std::string state;
    long long v[15] = {};
    fields >> state;
    for (auto& x : v)
        fields >>
            x;  // ppid pgrp session tty tpgid flags minflt cminflt majflt cmajflt utime stime cutime cstime
    out.parent = static_cast<pid_t>(v[0]);
    // The four times are in clock ticks: 250 ticks at 100 per second are 2.5 seconds.
    out.seconds =
        static_cast<double>(v[10] + v[11] + v[12] + v[13]) / static_cast<double>(::sysconf(_SC_CLK_TCK));
    return static_cast<bool>(fields);
}

}  // namespace

std::map<std::string, double> ProcessCpu::Read() const {
    std::map<pid_t, Stat> all;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("/proc", ec)) {
        const auto name = e.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        Stat s;
        // A process that ended after it was listed cannot be read and is left out.
        if (ReadStat(static_cast<pid_t>(std::stol(name)), s)) all[static_cast<pid_t>(std::stol(name))] = s;
    }
    // Climbs from a process to its ancestors through the snapshot. With 900 started by 500 and 500
    // by 120, root 120 matches on the third step. The depth limit ends the walk even if entries
    // read at different moments form a loop.
    auto descends = [&](pid_t pid, pid_t root) {
        for (int depth = 0; pid > 1 && depth < 64; ++depth) {
            if (pid == root) return true;
            auto it = all.find(pid);
            if (it == all.end()) return false;
            pid = it->second.parent;
        }
        return false;
    };
    std::map<std::string, double> out;
    for (const auto& [group, roots] : groups_) {
        double total = 0;
        for (const auto& [pid, s] : all)
            for (pid_t root : roots)
                if (descends(pid, root)) {
                    total += s.seconds;
                    // A process below two roots of the same group is counted once.
                    break;
                }
        out[group] = total;
    }
    return out;
}

}  // namespace tess::loadgen

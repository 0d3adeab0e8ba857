#pragma once

#include <sys/types.h>
#include <map>
#include <string>
#include <vector>

namespace tess::loadgen {

// CPU seconds used by named groups of processes, each process with everything it started: a worker with
// its verifiers, PostgreSQL's postmaster with its backends. What a process's reaped children used is in
// its own cutime, so a verifier that came and went between two readings is counted too.
class ProcessCpu {
public:
    void Watch(const std::string& group, pid_t pid) { groups_[group].push_back(pid); }
    bool Empty() const { return groups_.empty(); }
    // CPU seconds of each group now.
    std::map<std::string, double> Read() const;

private:
    std::map<std::string, std::vector<pid_t>> groups_;
};

}  // namespace tess::loadgen

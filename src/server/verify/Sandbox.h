#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace tess::server {

// What a sandboxed run may use. The CPU limit is RLIMIT_CPU's soft limit in whole seconds (rounded up,
// at least one); the hard limit a second above it kills a program that ignores SIGXCPU.
struct SandboxLimits {
    double cpuSeconds = 20;
    size_t memoryBytes = 512u << 20;               // address space; 0: no limit (a sanitized verifier maps terabytes)
    size_t fileBytes = 64u << 20;                  // largest file it may write
    std::chrono::milliseconds wallTimeout{30000};  // then its whole process group is killed (SIGKILL)
    size_t maxOutputBytes = 1u << 20;  // kept of stdout and of stderr each; the rest is read and dropped
};

struct SandboxSpec {
    std::string binary;             // absolute path of the program
    std::vector<std::string> args;  // without argv[0]; "{input}" in any of them becomes the input file's path
    // Written into the private folder before the start; a plain file name (no folders, not "." or "..").
    std::string inputFileName;
    std::string inputFileContent;
    SandboxLimits limits;
    std::string runAsUser = "nobody";  // the child's user (and that user's group) when the caller is root
    std::filesystem::path tempRoot;    // where the private folder is made; the system temp folder if empty
};

struct SandboxResult {
    bool started = false;  // the program was executed
    std::string error;     // why it was not
    int exitCode = -1;     // when it exited
    int signal = 0;        // when a signal ended it
    bool timedOut = false;
    bool cpuLimitHit = false;
    std::string out, err;
    double wallSeconds = 0;
    double cpuSeconds = 0;  // user + system time of every process of the run that was reaped
    long maxRssKb = 0;
    // It ran in a network namespace of its own: no interface but a loopback that is down.
    bool networkIsolated = false;
    // It ran in a PID namespace of its own: everything it started was gone when the run returned. Without
    // one, what left its process group (setsid) may outlive the run.
    bool processesIsolated = false;
};

// Runs an untrusted program in a child process: its own process group (and PID namespace where one can
// be made, the program not being its init), a private folder as working directory, HOME, TMPDIR and
// XDG_DATA_HOME (removed afterwards), an environment of PATH and LANG only, stdin from /dev/null, no
// other inherited descriptors, no network, the limits above, no new privileges, and another user when
// the caller is root. Safe to call from several threads at once.
SandboxResult RunSandboxed(const SandboxSpec& spec);

}  // namespace tess::server

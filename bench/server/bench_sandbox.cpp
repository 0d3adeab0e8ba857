// What the verification sandbox adds to one replay: the game's `--verify` of one bot's log, started
// directly (fork and exec, as `tessaroo --verify` from a shell) and through RunSandboxed (its own
// folder, namespaces, limits, another user under root). Same binary, same log, one at a time.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "server/verify/Sandbox.h"

extern char** environ;

namespace {

struct Recorded {
    std::filesystem::path folder, log;
    std::string text;
};

const Recorded& Log() {
    static const Recorded recorded = [] {
        Recorded r;
        char name[] = "/tmp/tess-bench-sandbox-XXXXXX";
        if (!::mkdtemp(name)) throw std::runtime_error("mkdtemp");
        r.folder = name;
        r.log = r.folder / "match.jsonl";
        const std::string command =
            std::string(TESS_BINARY) + " --headless --autoplay --seed 12345 --match-id bench --data-dir " +
            (r.folder / "data").string() + " --record " + r.log.string() + " >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0) throw std::runtime_error("the bot's match was not recorded");
        std::ifstream in(r.log);
        std::stringstream s;
        s << in.rdbuf();
        r.text = s.str();
        return r;
    }();
    return recorded;
}

void BM_VerifyDirect(benchmark::State& state) {
    const auto& log = Log();
    const std::string binary = TESS_BINARY, flag = "--verify", path = log.log.string();
    char* argv[] = {const_cast<char*>(binary.c_str()), const_cast<char*>(flag.c_str()),
                    const_cast<char*>(path.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    for (auto _ : state) {
        pid_t pid = 0;
        if (posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv, environ) != 0)
            state.SkipWithError("spawn");
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("the replay failed");
    }
    posix_spawn_file_actions_destroy(&actions);
}
BENCHMARK(BM_VerifyDirect)->Unit(benchmark::kMillisecond)->MinTime(3);

void BM_VerifySandboxed(benchmark::State& state) {
    const auto& log = Log();
    tess::server::SandboxSpec spec;
    // As the worker does under root: a copy of the verifier that the sandbox's user can run.
    static const std::string copy = [&] {
        const auto path = log.folder / "tessaroo";
        std::filesystem::copy_file(TESS_BINARY, path, std::filesystem::copy_options::overwrite_existing);
        std::filesystem::permissions(log.folder, std::filesystem::perms(0755));
        std::filesystem::permissions(path, std::filesystem::perms(0755));
        return path.string();
    }();
    spec.binary = copy;
    spec.args = {"--verify", "{input}"};
    spec.inputFileName = "match.jsonl";
    spec.inputFileContent = log.text;
    for (auto _ : state) {
        const auto r = tess::server::RunSandboxed(spec);
        if (!r.started || r.exitCode != 0)
            state.SkipWithError(("the sandboxed replay failed: " + r.error).c_str());
    }
}
BENCHMARK(BM_VerifySandboxed)->Unit(benchmark::kMillisecond)->MinTime(3);

}  // namespace

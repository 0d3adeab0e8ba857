#include "app/VerifierProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/core/Log.h"

extern char** environ;

namespace tess {

namespace {

// A --verify child: its answer is read from its output without blocking, and it is reaped once it exits.
class SubprocessReplay final : public PendingReplay {
public:
    SubprocessReplay(pid_t pid, int output) : pid_(pid), output_(output) {}
    ~SubprocessReplay() override {
        if (!reaped_) Stop();
        if (output_ >= 0) ::close(output_);
    }
    SubprocessReplay(const SubprocessReplay&) = delete;
    SubprocessReplay& operator=(const SubprocessReplay&) = delete;

    bool Done() override {
        if (reaped_) return true;
        Drain();
        int status = 0;
        const pid_t r = ::waitpid(pid_, &status, WNOHANG);
        if (r == 0 || (r < 0 && errno == EINTR)) return false;
        reaped_ = true;
        Drain();  // what it wrote just before it ended
        if (r < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            Log::Error("the replay of a submitted match failed: " + outputText_.substr(0, 200));
            return true;
        }
        const auto j = nlohmann::json::parse(outputText_.substr(0, outputText_.find('\n')), nullptr, false);
        if (j.is_object() && j.value("submitted", false) && j.contains("score") &&
            j["score"].is_number_integer())
            score_ = j["score"].get<int>();
        // The match it played, to be held against the record (the rules are null when none began).
        if (j.is_object() && j.contains("seed") && j["seed"].is_number_unsigned() && j.contains("rules") &&
            j["rules"].is_object()) {
            PlayedMatch played;
            played.seed = j["seed"].get<uint64_t>();
            played.rules.emplace();
            for (const auto& [key, value] : j["rules"].items())
                if (value.is_number_integer()) (*played.rules)[key] = value.get<int>();
            played_ = std::move(played);
        }
        return true;
    }

    bool Wait(double seconds) override {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!Done()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            // Woken by its output or by its end (the pipe closes); the timeout only bounds the wait.
            pollfd fd{output_, POLLIN, 0};
            if (output_ < 0 || ::poll(&fd, 1, static_cast<int>(std::min<int64_t>(left.count(), 20))) != 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    std::optional<int> Score() const override { return score_; }
    std::optional<PlayedMatch> Played() const override { return played_; }

private:
    void Drain() {
        if (output_ < 0) return;
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(output_, buffer, sizeof buffer);
            if (n > 0) {
                if (outputText_.size() < 65536) outputText_.append(buffer, static_cast<size_t>(n));
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n == 0) {  // it closed its end
                ::close(output_);
                output_ = -1;
            }
            return;  // nothing more for now
        }
    }

    // Asked to stop, a replay ends at its next frame and removes its private folder; one that does not
    // within a second is killed.
    void Stop() {
        ::kill(pid_, SIGTERM);
        int status = 0;
        for (int i = 0; i < 100; ++i) {
            const pid_t r = ::waitpid(pid_, &status, WNOHANG);
            if (r == pid_ || (r < 0 && errno != EINTR)) {
                reaped_ = true;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ::kill(pid_, SIGKILL);
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        reaped_ = true;
    }

    pid_t pid_;
    int output_;
    bool reaped_ = false;
    std::string outputText_;
    std::optional<int> score_;
    std::optional<PlayedMatch> played_;
};

bool WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

std::unique_ptr<PendingReplay> VerifierProcess::Start(const std::string& binary, const std::string& log) {
    // The child reads the log from a file that no longer has a name: nothing is left behind, whenever
    // either process ends.
    std::string name = (std::filesystem::temp_directory_path() / "tessaroo-verify-XXXXXX").string();
    const int logFd = ::mkostemp(name.data(), O_CLOEXEC);
    if (logFd < 0) {
        Log::Error("cannot create a temporary file to verify a match");
        return nullptr;
    }
    ::unlink(name.c_str());
    struct CloseLog {
        int fd;
        ~CloseLog() { ::close(fd); }
    } closeLog{logFd};
    if (!WriteAll(logFd, log) || ::lseek(logFd, 0, SEEK_SET) != 0) {
        Log::Error("cannot write the temporary file to verify a match");
        return nullptr;
    }

    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return nullptr;
    // Only this side reads without waiting; the child writes to an ordinary pipe.
    ::fcntl(pipeFds[0], F_SETFL, ::fcntl(pipeFds[0], F_GETFL) | O_NONBLOCK);
    constexpr int LogFdInChild = 3;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, logFd, LogFdInChild);
    std::string flag = "--verify";
    std::string path = "/dev/fd/" + std::to_string(LogFdInChild);
    char* argv[] = {const_cast<char*>(binary.c_str()), flag.data(), path.data(), nullptr};
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (rc != 0) {
        ::close(pipeFds[0]);
        Log::Error("cannot start " + binary + " to verify a match");
        return nullptr;
    }
    return std::make_unique<SubprocessReplay>(pid, pipeFds[0]);
}

}  // namespace tess

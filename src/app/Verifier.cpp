#include "app/Verifier.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>

#include <nlohmann/json.hpp>

#include "app/Options.h"
#include "app/Replay.h"
#include "platform/core/Log.h"
#include "platform/io/DataFolder.h"
#include "platform/sdk/MatchRecordStore.h"

extern char** environ;

namespace tess {

int Verifier::Main(const Options& options, std::ostream& out) {
    std::string error;
    auto summary = Replay::Run(*options.verify, error, nullptr, options.checkInvariants);
    if (!summary) {
        out << nlohmann::json{{"error", error}}.dump() << '\n';
        return 1;
    }
    out << summary->ToJson().dump() << '\n';
    if (options.expectScore) return summary->score == *options.expectScore ? 0 : 1;
    return 0;
}

std::optional<int> Verifier::ScoreInSubprocess(const std::string& binary, const std::string& log) {
    std::string name = (std::filesystem::temp_directory_path() / "tessaroo-verify-XXXXXX").string();
    const int fd = ::mkstemp(name.data());
    if (fd < 0) {
        Log::Error("cannot create a temporary file to verify a match");
        return std::nullopt;
    }
    ::close(fd);
    {
        std::ofstream file(name, std::ios::binary | std::ios::trunc);
        file << log;
    }
    struct Cleanup {
        std::string file;
        ~Cleanup() {
            std::error_code ec;
            std::filesystem::remove(file, ec);
        }
    } cleanup{name};

    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    std::string flag = "--verify";
    char* argv[] = {const_cast<char*>(binary.c_str()), flag.data(), name.data(), nullptr};
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (rc != 0) {
        ::close(pipeFds[0]);
        Log::Error("cannot start " + binary + " to verify a match");
        return std::nullopt;
    }
    std::string output;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0) output.append(buffer, static_cast<size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        Log::Error("the replay of a submitted match failed: " + output.substr(0, 200));
        return std::nullopt;
    }
    const auto j = nlohmann::json::parse(output.substr(0, output.find('\n')), nullptr, false);
    if (!j.is_object() || !j.value("submitted", false) || !j.contains("score") || !j["score"].is_number_integer())
        return std::nullopt;
    return j["score"].get<int>();
}

int Audit::Main(const Options& options, std::ostream& out) {
    const auto folder = DataFolder::Resolve(options.dataDir ? std::optional<std::filesystem::path>(*options.dataDir)
                                                            : std::nullopt);
    const auto file = folder / MatchRecordStore::FileName;
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) {
        std::cerr << "tessaroo: no match records at " << file.string() << '\n';
        return 1;
    }
    auto store = MatchRecordStore::Open(file);
    if (store->InMemory()) {
        std::cerr << "tessaroo: cannot read the match records at " << file.string() << '\n';
        return 1;
    }
    bool anyFailed = false;
    for (int64_t id : store->MatchIds()) {
        auto record = store->Load(id);
        if (!record) continue;
        nlohmann::json flags = nlohmann::json::array();
        nlohmann::json replayed = nullptr;
        for (size_t i = 1; i < record->runningScores.size(); ++i)
            if (record->runningScores[i] < record->runningScores[i - 1]) {
                flags.push_back("running score went down");
                break;
            }
        if (record->abandoned) flags.push_back("abandoned: " + *record->abandoned);
        else if (!record->endedAt) flags.push_back("unfinished");
        else if (!record->inputLog) flags.push_back("no input log");
        if (record->inputLog) {
            std::string error;
            auto summary = Replay::RunText(*record->inputLog, error);
            if (!summary) {
                flags.push_back("does not replay: " + error);
            } else if (!summary->submitted) {
                flags.push_back("the replay submits no score");
                replayed = summary->score;
            } else {
                replayed = summary->score;
                if (!record->finalScore || summary->score != *record->finalScore)
                    flags.push_back("replayed score differs from the submitted one");
                if (summary->runningScoreWentDown) flags.push_back("running score went down in the replay");
            }
        }
        if (record->finalScore && !record->runningScores.empty() && *record->finalScore != record->runningScores.back() &&
            !record->abandoned)
            flags.push_back("final score is not the last running score");
        const bool ok = flags.empty();
        anyFailed = anyFailed || !ok;
        out << nlohmann::json{{"match", record->id},
                              {"seed", record->seed},
                              {"submittedScore", record->finalScore ? nlohmann::json(*record->finalScore) : nullptr},
                              {"replayedScore", replayed},
                              {"flags", flags},
                              {"ok", ok}}
                   .dump()
            << '\n';
    }
    return anyFailed ? 1 : 0;
}

}  // namespace tess

/*
 * Runs short commands in the sandbox and compares what they print about themselves, and what
 * RunSandboxed reports about them, with expected values. Together the tests follow a run from its
 * input, environment and descriptors to how it ended and what is left of its folder, and cover
 * runs that must be refused. The private folders lie under the fixture's root, which TearDown
 * checks again after each test.
 */
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "server/verify/SandboxFixture.h"

namespace tess::server {
namespace {

// getline drops the newline, so text that ends in one yields no empty last line: "a\nb\n" gives
// two lines.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

struct EndCase {
    const char* name;
    const char* script;
    // -1 when a signal ends the program, just as signal is 0 when it exits by itself.
    int exitCode;
    int signal;
    const char* out;
    const char* err;
};

using SandboxTest = SandboxFixture;
class SandboxEndTest : public SandboxFixture, public ::testing::WithParamInterface<EndCase> {};

TEST_P(SandboxEndTest, ReportsHowTheProgramEndedAndWhatItPrinted) {
    const EndCase& c = GetParam();
    const SandboxResult result = RunSandboxed(Shell(c.script));
    ASSERT_TRUE(result.started) << result.error;
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_EQ(result.signal, c.signal);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
    EXPECT_FALSE(result.timedOut);
    EXPECT_FALSE(result.cpuLimitHit);
    EXPECT_GT(result.maxRssKb, 0);
}

// $$ is the shell itself, so nothing after the kill is printed. The two kill cases also need the
// shell not to be the first process of a PID namespace, as the kernel drops such signals when they
// come from inside it. In ReadsNothing, cat has to meet the end of its input at once.
INSTANTIATE_TEST_SUITE_P(
    Ends, SandboxEndTest,
    ::testing::Values(EndCase{"Success", "echo verified; echo note >&2", 0, 0, "verified\n", "note\n"},
                      EndCase{"ExitCode", "printf partial; exit 3", 3, 0, "partial", ""},
                      EndCase{"Terminated", "echo before; kill -TERM $$; echo after", -1, SIGTERM, "before\n",
                              ""},
                      // A kill that is not the CPU limit's is not reported as one.
                      EndCase{"Killed", "kill -KILL $$", -1, SIGKILL, "", ""},
                      EndCase{"ReadsNothing", "cat; echo end", 0, 0, "end\n", ""}),
    [](const ::testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

TEST_F(SandboxTest, TheInputFileIsInItsFolderAtThePlaceholder) {
    SandboxSpec spec = Shell("cat \"$1\"; echo; echo \"$2\"; pwd; ls -A");
    // After -c and the script, sh takes "sh" as $0, so the placeholders arrive as $1 and $2, once
    // alone and once inside a longer argument.
    spec.args.insert(spec.args.end(), {"sh", "{input}", "--log={input}"});
    spec.inputFileName = "match.jsonl";
    // The explicit length carries the content past its NUL byte: 12 + 11 + 1 + 4 = 28. Without it
    // the string would end after 23 bytes.
    spec.inputFileContent = std::string("{\"frame\":1}\n{\"frame\":2}\0tail", 28);
    const SandboxResult result = RunSandboxed(spec);
    ASSERT_TRUE(result.started) << result.error;
    ASSERT_EQ(result.exitCode, 0) << result.err;
    ASSERT_EQ(result.out.substr(0, spec.inputFileContent.size()), spec.inputFileContent);
    // The + 1 skips the newline of the bare echo, which leaves $2, the working folder and the
    // listing.
    const std::vector<std::string> lines = Lines(result.out.substr(spec.inputFileContent.size() + 1));
    ASSERT_EQ(lines.size(), 3u) << result.out;
    const std::string folder = lines[1];
    EXPECT_EQ(std::filesystem::path(folder).parent_path(), Root());
    EXPECT_EQ(lines[0], "--log=" + folder + "/match.jsonl");
    EXPECT_EQ(lines[2], "match.jsonl");
}

TEST_F(SandboxTest, ThePrivateFolderIsTheRunsAloneAndGoesWithEverythingInIt) {
    test::TempFolder outside;
    outside.Write("keep.txt", "not the sandbox's");
    std::filesystem::create_directory(outside / "tree");
    outside.Write("tree/leaf.txt", "nor this");
    ::chmod(outside.Path().c_str(), 0755);
    // The tree is made hard to remove: a nested folder and the private folder itself lose all
    // permissions, and two links lead outside. The private folder's own chmod comes last, since a
    // user other than root can make nothing in it afterwards.
    const std::string script =
        "echo \"$HOME\"; echo \"$TMPDIR\"; echo \"$XDG_DATA_HOME\"; pwd; stat -c '%a %u %g' .; "
        "mkdir -p deep/er/still && echo x > deep/er/still/file && "
        "ln -s " +
        (outside / "keep.txt").string() + " deep/link && ln -s " + outside.Path().string() +
        " deep/er/tree && chmod 000 deep/er && chmod 000 .";
    const SandboxResult result = RunSandboxed(Shell(script));
    ASSERT_TRUE(result.started) << result.error;
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::vector<std::string> lines = Lines(result.out);
    ASSERT_EQ(lines.size(), 5u) << result.out;
    EXPECT_EQ(lines[0], lines[3]);
    EXPECT_EQ(lines[1], lines[3]);
    EXPECT_EQ(lines[2], lines[3]);
    EXPECT_FALSE(std::filesystem::exists(lines[3]));
    // The folder belongs to whoever the program runs as: the caller, or nobody when the caller is
    // root.
    uid_t uid = ::getuid();
    gid_t gid = ::getgid();
    if (::geteuid() == 0) {
        const passwd* nobody = ::getpwnam("nobody");
        ASSERT_NE(nobody, nullptr);
        uid = nobody->pw_uid;
        gid = nobody->pw_gid;
    }
    EXPECT_EQ(lines[4], "700 " + std::to_string(uid) + " " + std::to_string(gid));
    // Links were removed, not followed.
    EXPECT_TRUE(std::filesystem::exists(outside / "keep.txt"));
    // This would be lost if the clean-up had gone through the link deep/er/tree.
    EXPECT_TRUE(std::filesystem::exists(outside / "tree/leaf.txt"));
}

TEST_F(SandboxTest, TheEnvironmentHoldsNothingOfTheCallers) {
    ::setenv("TESS_SANDBOX_CALLER_ONLY", "secret", 1);
    const SandboxResult result = RunSandboxed(Program("/usr/bin/env", {}));
    ::unsetenv("TESS_SANDBOX_CALLER_ONLY");
    ASSERT_TRUE(result.started) << result.error;
    std::map<std::string, std::string> env;
    for (const std::string& line : Lines(result.out))
        env[line.substr(0, line.find('='))] = line.substr(line.find('=') + 1);
    // The count comes before the lookups, because env[...] adds a name that is missing. It also
    // catches the caller's variable set above.
    ASSERT_EQ(env.size(), 5u) << result.out;
    EXPECT_EQ(env["PATH"], "/usr/bin:/bin");
    EXPECT_EQ(env["LANG"], "C.UTF-8");
    EXPECT_EQ(std::filesystem::path(env["HOME"]).parent_path(), Root());
    EXPECT_EQ(env["TMPDIR"], env["HOME"]);
    EXPECT_EQ(env["XDG_DATA_HOME"], env["HOME"]);
}

TEST_F(SandboxTest, OnlyTheStandardStreamsAreInheritedAndStdinIsDevNull) {
    // Descriptors the caller leaks to its children, low and high.
    const int low = ::open("/dev/null", O_RDONLY);
    // F_DUPFD takes the lowest free number from 200 up. Neither descriptor is close-on-exec, so
    // both would reach the program unless the sandbox keeps them from it.
    const int high = ::fcntl(low, F_DUPFD, 200);
    ASSERT_GE(low, 0);
    ASSERT_GE(high, 200);
    const SandboxResult listing = RunSandboxed(Program("/bin/ls", {"/proc/self/fd"}));
    const SandboxResult input = RunSandboxed(Program("/bin/readlink", {"/proc/self/fd/0"}));
    ::close(low);
    ::close(high);
    ASSERT_TRUE(listing.started) << listing.error;
    // 3 is the folder ls itself opened.
    EXPECT_EQ(listing.out, "0\n1\n2\n3\n");
    EXPECT_EQ(input.out, "/dev/null\n");
}

struct RefusedCase {
    const char* name;
    std::string binary;
    std::vector<std::string> args;
    std::string inputFileName;
    std::string runAsUser;
    const char* errorPart;
    bool rootOnly;
};

class SandboxRefusedTest : public SandboxFixture, public ::testing::WithParamInterface<RefusedCase> {};

// TearDown adds that a refused run leaves no private folder either.
TEST_P(SandboxRefusedTest, DoesNotStartAndSaysWhy) {
    const RefusedCase& c = GetParam();
    if (c.rootOnly && ::geteuid() != 0) GTEST_SKIP() << "the run-as user only counts for a root caller";
    SandboxSpec spec = Program(c.binary, c.args);
    spec.inputFileName = c.inputFileName;
    spec.runAsUser = c.runAsUser;
    const SandboxResult result = RunSandboxed(spec);
    EXPECT_FALSE(result.started);
    EXPECT_NE(result.error.find(c.errorPart), std::string::npos) << result.error;
}

// InputUpward has no slash but names the parent folder, so looking for slashes alone would not
// refuse it. In PlaceholderWithoutInput the file name is empty, so {input} has nothing to stand
// for. /etc/passwd exists but has no execute bit, which stops root as well.
INSTANTIATE_TEST_SUITE_P(
    Refusals, SandboxRefusedTest,
    ::testing::Values(
        RefusedCase{"RelativeBinary", "sh", {"-c", "true"}, "", "nobody", "absolute", false},
        RefusedCase{"MissingBinary",
                    "/nonexistent/tessaroo",
                    {},
                    "",
                    "nobody",
                    "could not execute the program: No such file",
                    false},
        RefusedCase{"NotExecutable", "/etc/passwd", {}, "", "nobody", "Permission denied", false},
        RefusedCase{"InputInAFolder", "/bin/true", {}, "logs/match.jsonl", "nobody", "plain", false},
        RefusedCase{"InputUpward", "/bin/true", {}, "..", "nobody", "plain", false},
        RefusedCase{"PlaceholderWithoutInput", "/bin/cat", {"{input}"}, "", "nobody", "{input}", false},
        RefusedCase{"UnknownUser", "/bin/true", {}, "", "tess-no-such-user", "no user", true},
        RefusedCase{"Root", "/bin/true", {}, "", "root", "will not run as root", true}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

TEST_F(SandboxTest, RunsFromSeveralThreadsAtOnceEachWithItsOwnInput) {
    constexpr int kRuns = 6;
    // Sized before the threads start, so each one writes its own element without a lock and the
    // vector never moves.
    std::vector<SandboxResult> results(kRuns);
    std::vector<std::thread> threads;
    for (int i = 0; i < kRuns; ++i) {
        // i is copied, as the loop goes on changing it while the threads run.
        threads.emplace_back([&, i] {
            // The sleep makes the runs overlap. All use the same file name, so a shared folder
            // would show up as another run's number.
            SandboxSpec spec = Shell("sleep 0.2; cat \"$1\"");
            spec.args.insert(spec.args.end(), {"sh", "{input}"});
            spec.inputFileName = "match.jsonl";
            spec.inputFileContent = "run " + std::to_string(i) + "\n";
            results[i] = RunSandboxed(spec);
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (int i = 0; i < kRuns; ++i) {
        EXPECT_TRUE(results[i].started) << results[i].error;
        EXPECT_EQ(results[i].out, "run " + std::to_string(i) + "\n");
        EXPECT_EQ(results[i].exitCode, 0);
    }
}

}  // namespace
}  // namespace tess::server

// Random programs that velc accepts run to an end, an error or a time limit,
// never to a crash: every mix of types, constants and control structures goes
// through the interpreter's fast paths and their fallbacks, and the general
// path alone must leave the same screen, variables and errors. Each runs in
// a child process so that an endless loop only costs its limit.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <random>

#include "compiler/compiler.h"
#include "tests/unit/exec_support.h"

namespace vel::test {
namespace {

const std::vector<std::string> kLines = {
    "x = 1",
    "x = 1.5",
    "x = \"ab\"",
    "x = .T.",
    "x = {01/31/2000}",
    "y = x + 1",
    "y = x - x",
    "y = x * 2",
    "y = x / 3",
    "y = x \\ 2",
    "y = x ^ 2",
    "y = -x",
    "y = x + \"c\"",
    "y = x = 1",
    "y = x < 2",
    "y = x $ \"abc\"",
    "y = .NOT. x",
    "y = x .AND. .T.",
    "? x",
    "? y",
    "?? x, y",
    "@ 2, 3 SAY x",
    "@ 5, 0 CLEAR",
    "STORE x TO y, z",
    "z = y + z",
    "IF x = 1",
    "ELSE",
    "ENDIF",
    "DO WHILE x < 5",
    "x = x + 1",
    "ENDDO",
    "FOR i = 1 TO 3",
    "NEXT",
    "DO CASE",
    "CASE x = 2",
    "OTHERWISE",
    "ENDCASE",
    "SET EXACT ON",
    "SET FIXED ON",
    "SET CENTURY ON",
    "x = 32767",
    "x = x + 1",
    "x = -32768",
    "x = x - 1",
    "x = 177",
    "x = x * x",
    "x = x * 1.5",
    "x = x \\ 7",
    "x = x \\ 0",
    "x = x / 0",
    "x = -x",
    "y = x >= 1.5",
    "y = x <> 2",
    "y = x - {01/01/2000}",
    "y = 2 ^ x",
    "IF x > 32000",
    "SET DECIMALS TO 4",
    "STORE .F. TO x",
    "DECLARE a[3]",
    "DECLARE a[2, 3]",
    "a[2] = x",
    "a[i] = i * 2",
    "a[1, 3] = x",
    "a[x] = 1.5",
    "y = a[2] + 1",
    "y = a[i] * a[1]",
    "y = a[2, 1] - x",
    "y = a[x]",
    "y = a[1.5]",
    "y = a[0]",
};

// Runs the program in a child process with the translated statements and
// again with every statement on the general path. "" when both ended alike or
// the time limit stopped the child; else the crash or the difference.
std::string RunInChild(const std::vector<uint8_t>& image) {
    int out[2];
    if (pipe(out) != 0) return "no pipe";
    pid_t pid = fork();
    if (pid == 0) {
        close(out[0]);
        alarm(2);
        std::string difference;
        {
            auto answers = [](ExecFixture& fx) {
                fx.host.answers = {kAnswerIgnore, kAnswerIgnore, kAnswerIgnore, kAnswerIgnore};
            };
            difference = Difference(RunOnce(image, true, answers), RunOnce(image, false, answers));
        }
        for (size_t done = 0; done < difference.size();) {
            ssize_t n = write(out[1], difference.data() + done, difference.size() - done);
            if (n <= 0) break;
            done += size_t(n);
        }
        _exit(0);
    }
    close(out[1]);
    std::string difference;
    char buf[4096];
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) difference.append(buf, size_t(n));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    RemoveFixtureDirectories(pid);
    if (WIFSIGNALED(status))
        return WTERMSIG(status) == SIGALRM ? "" : "signal " + std::to_string(WTERMSIG(status));
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "exit status " + std::to_string(status);
    return difference.empty()
               ? ""
               : "the translated statements and the general path disagree: " + difference;
}

TEST(RandomPrograms, RunWithoutCrashing) {
    std::mt19937 rng(2212);
    int ran = 0;
    for (int round = 0; round < 1500 && ran < 600; ++round) {
        std::string text;
        int n = 2 + int(rng() % 12);
        for (int k = 0; k < n; ++k) text += kLines[rng() % kLines.size()] + "\n";
        Diagnostics diags;
        Compiler compiler(diags);
        SourceFile f{"R.PRG", ProgramNameOf("R.PRG"), SplitStatements(text)};
        compiler.CompileFile(f);
        std::vector<uint8_t> image = compiler.Finish();
        if (!diags.Format().empty()) continue;
        ++ran;
        ASSERT_EQ(RunInChild(image), "") << text;
    }
    EXPECT_GT(ran, 200);
}

}  // namespace
}  // namespace vel::test

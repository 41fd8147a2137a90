// Damaged overlay files: random byte changes of a valid program must end in
// an error or a normal end, never in a crash or a read outside the program
// record (the sanitizer build turns such reads into failures). Each case runs
// in a child process so that a damaged program that loops forever only costs
// its time limit.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <random>

#include "tests/unit/exec_support.h"

namespace vel::test {
namespace {

OverlayBuilder SampleProgram() {
    OverlayBuilder b;
    uint16_t i = b.Symbol("I"), s = b.Symbol("S");
    b.Statement({op::Line, 1, op::PushCharConst, b.Text("SAMPLE"), op::ProcName});
    b.Statement(
        {op::Line, 2, op::PushRef, s, op::PushCharConst, b.Text("ab"), op::SetMod1, 1, op::Assign});
    b.Statement({op::Line, 3, op::PushRef, i, op::PushInt, 1, op::SetMod1, 1, op::Assign});
    uint16_t test = b.Statement({op::Line, 4, op::PushInt, 0, op::PushVar, i, op::PushNumConst,
                                 b.Number(3), op::GenLe, op::JumpIfFalse},
                                false);
    b.Statement({op::Line, 5, op::PushVar, s, op::PushText, 0x6463, 0, op::GenAdd, op::Say});
    b.Statement({op::Line, 6, op::PushRef, i, op::PushVar, i, op::PushInt, 1, op::GenAdd,
                 op::SetMod1, 1, op::Assign});
    b.Statement({op::PushInt, test, op::Jump}, false);
    uint16_t after = b.Statement(
        {op::Line, 7, op::PushDate, 0xF8CA, 0x000A, op::PushInt, 2, op::GenAdd, op::Say});
    b.Code()[test + 4] = after;
    b.End();
    b.Procedure("P", 2, 0);
    return b;
}

// Runs the image in a child; true unless the child crashed or the sanitizer reported.
bool SurvivesInChild(const std::vector<uint8_t>& image) {
    pid_t pid = fork();
    if (pid == 0) {
        alarm(1);
        {
            ExecFixture fx;
            fx.RunImage(image);
        }
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    RemoveFixtureDirectories(pid);
    if (WIFSIGNALED(status)) return WTERMSIG(status) == SIGALRM;  // a loop, not a fault
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(DamagedOverlays, RandomByteChangesNeverCrash) {
    const std::vector<uint8_t> good = SampleProgram().Image();
    {
        ExecFixture fx;
        ASSERT_EQ(fx.RunImage(good), 0);
        ASSERT_EQ(fx.output.size(), 4u);
    }
    std::mt19937 rng(20261222);
    for (int round = 0; round < 1500; ++round) {
        std::vector<uint8_t> image = good;
        int changes = 1 + int(rng() % 6);
        // Half of the rounds damage the code area only, where the interpreter reads.
        size_t codeBytes = overlay::Get32(good.data() + overlay::kOffCodeSize);
        bool codeOnly = rng() % 2;
        for (int k = 0; k < changes; ++k) {
            size_t at = codeOnly ? overlay::kHeaderSize + rng() % codeBytes : rng() % image.size();
            image[at] = uint8_t(rng());
        }
        if (rng() % 8 == 0) image.resize(rng() % image.size());
        ASSERT_TRUE(SurvivesInChild(image)) << "round " << round;
    }
}

}  // namespace
}  // namespace vel::test

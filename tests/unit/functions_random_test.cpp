// Every built-in function called with random arguments of every type, count
// and extreme size ends with a value or a run-time error, never a crash: the
// routines trust the argument count the compiler gives them and nothing else.
// Each function runs in a child process, in a directory of its own (the file
// functions make and open files); a crash names the call.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "compiler/compiler.h"
#include "data/file_slots.h"
#include "data/file_statements.h"
#include "lang/function_table.h"
#include "tests/unit/eval_support.h"

namespace vel::test {
namespace {

const char* const kArguments[] = {
    "0",
    "1",
    "-1",
    "2",
    "7",
    "255",
    "32767",
    "-32768",
    "65536",
    "1e300",
    "-1e300",
    "0.5",
    "-2.75",
    "\"\"",
    "\" \"",
    "\"abc\"",
    "\"a,b c\"",
    "\"ÄÖü\"",
    "\"12/31/99\"",
    "\"19991231\"",
    "SPACE(2046)",
    "REPLICATE(\"x;\", 1023)",
    ".T.",
    ".F.",
    "{}",
    "{12/31/1999}",
    "{01/01/0100}",
    "v",
    "@v",
    "n",
    "@n",
    "@a",
    "a(2)",
};

std::vector<uint8_t> Compile(const std::string& text) {
    Diagnostics diags;
    Compiler compiler(diags);
    SourceFile f{"R.PRG", ProgramNameOf("R.PRG"), SplitStatements(text)};
    compiler.CompileFile(f);
    return compiler.Finish();
}

// Runs every call of one function in a child; returns the call that crashed
// or hung, or an empty text.
std::string CallsInChild(const std::string& name, int required, int optional, std::mt19937& rng,
                         const std::string& lastFile, const std::string& workDir) {
    std::vector<std::string> calls;
    for (int round = 0; round < 60; ++round) {
        int count = required + int(rng() % unsigned(optional + 2));
        std::string call = name + "(";
        for (int i = 0; i < count; ++i) {
            if (i) call += ", ";
            call += kArguments[rng() % std::size(kArguments)];
        }
        calls.push_back(call + ")");
    }
    pid_t pid = fork();
    if (pid == 0) {
        alarm(10);
        if (chdir(workDir.c_str()) != 0) _exit(4);
        EvalFixture f;
        data::FileSlots slots(4);
        f.rt.fileSlots = &slots;
        f.rt.builtins.Register(data::FileNumberRoutines());
        f.host.answers.assign(10000, kAnswerIgnore);
        f.RunImage(Compile("v = \"token text, more\"\nn = 12\nDECLARE a[3]\n"));
        if (f.Eval("LEN(v) + n").text != "               28") _exit(3);  // the variables exist
        for (const std::string& call : calls) {
            std::ofstream(lastFile, std::ios::trunc) << call;
            f.Eval(call);
        }
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    RemoveFixtureDirectories(pid);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
    std::ifstream in(lastFile);
    std::string last((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return last.empty() ? name : last;
}

TEST(RandomFunctionCalls, EndInAValueOrAnError) {
    std::mt19937 rng(1222);
    std::string lastFile = ::testing::TempDir() + "vel-last-call.txt";
    std::string workDir = ::testing::TempDir() + "vel-random-calls-" + std::to_string(getpid());
    std::filesystem::create_directories(workDir);
    int tried = 0;
    for (const FunctionName& fn : FunctionNames()) {
        if (fn.kind() != WordKind::Function) continue;
        const FunctionDescriptor& d = GetFunctionDescriptor(fn.code());
        EXPECT_EQ(
            CallsInChild(std::string(fn.name), d.required, d.optional, rng, lastFile, workDir), "");
        ++tried;
    }
    std::remove(lastFile.c_str());
    std::filesystem::remove_all(workDir);
    EXPECT_GT(tried, 290);
}

}  // namespace
}  // namespace vel::test

/*
 * Runs overlay images in a throwaway runtime and turns what they leave behind into records that
 * can be compared. A fixture wires the runtime to the recording host, replaces the Say handler and
 * owns a temporary directory; an image is written there, loaded and run, and the result is
 * gathered before the fixture goes away. Comparing two such records, one per execution path, shows
 * where the paths disagree. The Say handler reaches its fixture through one static pointer, so
 * values go to the fixture constructed last.
 */
#include "tests/unit/exec_support.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <random>

#include <fmt/format.h>

#include "compiler/compiler.h"
#include "functions/functions.h"

namespace vel::test {

// The handler receives only the Runtime, so this pointer leads it to the output list. It is null
// when no fixture has set it.
std::vector<std::string>* ExecFixture::said = nullptr;

namespace {

// Records "type:text" with the text's leading blanks removed.
int RecordSay(Runtime& rt) {
    // The type must be read before the value is popped.
    uint16_t type = rt.stack.PeekType();
    std::string text = PopAsText(rt);
    // A text of blanks only gives npos here, which erases all of it, so a blank Character value is
    // recorded as "9:".
    text.erase(0, text.find_first_not_of(' '));
    ExecFixture::said->push_back(std::to_string(type) + ":" + text);
    return kContinue;
}

}  // namespace

ExecFixture::ExecFixture() {
    rt.host = &host;
    RegisterExecStatements(rt.statements);
    RegisterLanguageFunctions(rt.builtins);
    // Registered after the standard statements so that they cannot replace it.
    rt.statements.Register(op::Say, RecordSay);
    said = &output;
    std::random_device rd;
    // The process id lets a parent find the directories of its child; the random number keeps
    // apart fixtures of one process.
    dir = std::filesystem::temp_directory_path() /
          ("vel-exec-" + std::to_string(getpid()) + "-" + std::to_string(rd()));
    std::filesystem::create_directories(dir);
}

void RemoveFixtureDirectories(pid_t pid) {
    // The closing dash matters: without it, process 12 would also match the directories of process
    // 123.
    const std::string prefix = "vel-exec-" + std::to_string(pid) + "-";
    std::error_code ec;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::temp_directory_path(), ec))
        if (entry.path().filename().string().starts_with(prefix))
            std::filesystem::remove_all(entry.path(), ec);
}

ExecFixture::~ExecFixture() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    said = nullptr;
}

std::string ExecFixture::Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::string path = (dir / name).string();
    // The stream is a temporary, closed at the end of this statement, so the bytes are in the file
    // before the path is handed on.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

int ExecFixture::RunImage(const std::vector<uint8_t>& image) {
    std::string path = Write("T.VLO", image);
    try {
        RunOverlay(rt, path);
    } catch (const RuntimeEnd& e) {
        // The recording host throws RuntimeEnd where the runtime would end, which brings the exit
        // status back to the test.
        return e.exitStatus;
    }
    return 0;
}

int ExecFixture::Run(const OverlayBuilder& b) {
    return RunImage(b.Image());
}

int ExecFixture::RunSource(const std::string& text) {
    Diagnostics diags;
    Compiler compiler(diags);
    compiler.CompileFile({"T.PRG", "T", SplitStatements(text)});
    std::vector<uint8_t> image = compiler.Finish();
    EXPECT_EQ(diags.Format(), "") << text;
    // Cleared just before the run, so the number returned belongs to this program. The exit status
    // is dropped.
    rt.err.lastError = 0;
    RunImage(image);
    return rt.err.lastError;
}

std::string ExecFixture::Said() const {
    std::string s;
    for (const std::string& item : output)
        if (item != "9:") s += (s.empty() ? "" : "|") + item;
    return s;
}

RunRecord ExecFixture::Record(int status) {
    return {status, output, host.console, host.boxes, rt.err.lastError, DescribeVariables(rt)};
}

namespace {

void DescribeValue(const Descriptor& d, std::string& out) {
    out += fmt::format("{} {} {}.{} ", d.Name(), int(d.type), d.length, int(d.decimals));
    switch (d.type) {
        case kInteger:
        case kLogical: out += std::to_string(d.value.i); break;
        case kDate: out += std::to_string(d.value.date); break;
        // Hexadecimal notation loses no bits, so two results that differ only in the last bit
        // still print differently.
        case kNumeric: out += fmt::format("{:a}", d.value.num); break;
        case kCharacter:
            if (d.data) out.append(d.Text(), strnlen(d.Text(), d.length));
            break;
        // The target's name is printed and not its address, which may change from run to run.
        case kPointer:
            if (d.data) out += static_cast<const Descriptor*>(d.data)->Name();
            break;
        default: break;
    }
    out += '\n';
}

}  // namespace

std::string DescribeVariables(Runtime& rt) {
    std::string out;
    for (int i = 0; i < rt.vars.Count(); ++i) {
        const Descriptor& d = rt.vars.Slot(i);
        if (!d.name[0]) continue;
        DescribeValue(d, out);
        if (d.type != kArray || !d.data) continue;
        const Descriptor* elements = static_cast<const Descriptor*>(d.data);
        // An array keeps its dimensions in length and decimals: 2 and 3 give 6 elements, while 3
        // and 0 count as 3 times 1.
        for (int k = 0; k < d.length * std::max<int>(d.decimals, 1); ++k) {
            out += "  ";
            DescribeValue(elements[k], out);
        }
    }
    return out;
}

std::string Difference(const RunRecord& a, const RunRecord& b) {
    auto lines = [](const std::vector<std::string>& v) {
        std::string s;
        // The line break keeps the items apart, so "a", "b" does not equal "ab".
        for (const std::string& line : v) s += line + "\n";
        return s;
    };
    const std::pair<const char*, std::pair<std::string, std::string>> parts[] = {
        {"exit status", {std::to_string(a.status), std::to_string(b.status)}},
        {"last error", {std::to_string(a.error), std::to_string(b.error)}},
        {"values said", {lines(a.said), lines(b.said)}},
        {"console", {a.console, b.console}},
        {"message boxes", {lines(a.boxes), lines(b.boxes)}},
        {"variables", {a.variables, b.variables}},
    };
    for (const auto& [what, texts] : parts)
        if (texts.first != texts.second)
            return fmt::format("{} differ:\n--- one\n{}\n--- other\n{}", what, texts.first,
                               texts.second);
    return "";
}

RunRecord RunOnce(const std::vector<uint8_t>& image, bool statementCache,
                  const std::function<void(ExecFixture&)>& setup) {
    ExecFixture fx;
    fx.rt.statementCache = statementCache;
    // Setup runs after the cache switch and before the program, and may be empty.
    if (setup) setup(fx);
    int status = fx.RunImage(image);
    return fx.Record(status);
}

RunRecord RunBothWays(const std::vector<uint8_t>& image,
                      const std::function<void(ExecFixture&)>& setup) {
    // The first fixture is gone before the second is made. Setup is called once for each, so it
    // must prepare both alike.
    RunRecord cached = RunOnce(image, true, setup);
    RunRecord general = RunOnce(image, false, setup);
    EXPECT_EQ(Difference(cached, general), "")
        << "the translated statements (one) and the general path (other) disagree";
    return cached;
}

}  // namespace vel::test

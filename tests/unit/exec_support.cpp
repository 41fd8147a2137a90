#include "tests/unit/exec_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "compiler/compiler.h"
#include "functions/functions.h"

namespace vel::test {

std::vector<std::string>* ExecFixture::said = nullptr;

namespace {

// Records "type:text" with the text's leading blanks removed.
int RecordSay(Runtime& rt) {
    uint16_t type = rt.stack.PeekType();
    std::string text = PopAsText(rt);
    text.erase(0, text.find_first_not_of(' '));
    ExecFixture::said->push_back(std::to_string(type) + ":" + text);
    return kContinue;
}

}  // namespace

ExecFixture::ExecFixture() {
    rt.host = &host;
    RegisterExecStatements(rt.statements);
    RegisterLanguageFunctions(rt.builtins);
    rt.statements.Register(op::Say, RecordSay);
    said = &output;
    std::random_device rd;
    dir = std::filesystem::temp_directory_path() / ("vel-exec-" + std::to_string(rd()));
    std::filesystem::create_directories(dir);
}

ExecFixture::~ExecFixture() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    said = nullptr;
}

std::string ExecFixture::Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::string path = (dir / name).string();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

int ExecFixture::RunImage(const std::vector<uint8_t>& image) {
    std::string path = Write("T.VLO", image);
    try {
        RunOverlay(rt, path);
    } catch (const RuntimeEnd& e) {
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

}  // namespace vel::test

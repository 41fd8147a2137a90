// ERR.DAT: any bytes as the error-text file that every run-time error reads
// (text and severity of its record); the program raises a few errors.
#include "fuzz/harness.h"

using namespace vel;

namespace {

const char kProgram[] = R"(n = 0
x = 1 / n
y = unbekannt
? CHR("a")
? SUBSTR("abc", "x")
? "ende"
)";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::vector<uint8_t> image = fuzz::CompileSource(kProgram);
    fuzz::WriteFile("ERR.DAT", std::string_view(reinterpret_cast<const char*>(data), size));
    platform::Script script;
    for (int i = 0; i < 4; ++i) script.answers.push_back(platform::BoxButton::Ignore);
    fuzz::RunImage(image, std::move(script));
    return 0;
}

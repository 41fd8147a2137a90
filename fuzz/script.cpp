// Headless input scripts: any text through ParseScript; a valid script then
// drives a program whose errors ask for box answers and keys.
#include "fuzz/harness.h"

using namespace vel;

namespace {

const char kProgram[] = R"(CLEAR
n = 0
x = 1 / n
? "nach 1"
y = unbekannt
? "nach 2"
? CHR("a")
? "ende"
)";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::vector<uint8_t> image = fuzz::CompileSource(kProgram);
    platform::Script script;
    platform::ScriptError error;
    if (!platform::ParseScript(std::string_view(reinterpret_cast<const char*>(data), size), script,
                               error))
        return 0;
    fuzz::RunImage(image, std::move(script));
    return 0;
}

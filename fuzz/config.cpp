// config.dat: any bytes as the configuration file read at start-up (file
// slots, decimals, memory variable sizes, colours, the window's style and
// place); the program then uses what they set.
#include "fuzz/harness.h"

using namespace vel;

namespace {

const char kProgram[] = R"(a = 1 / 3
? a, ROUND(a)
DECLARE b[20]
b[20] = "zwanzig"
? b[20]
USE nichtda
)";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::vector<uint8_t> image = fuzz::CompileSource(kProgram);
    fuzz::WriteFile("config.dat", std::string_view(reinterpret_cast<const char*>(data), size));
    fuzz::RunImage(image);
    return 0;
}

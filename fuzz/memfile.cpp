// .MEM files: any bytes as the file that RESTORE FROM reads; the restored
// variables are then listed, used, saved and read back.
#include "fuzz/harness.h"

using namespace vel;

namespace {

const char kProgram[] = R"(RESTORE FROM T
DISPLAY MEMORY
SAVE TO U
RELEASE ALL
RESTORE FROM U ADDITIVE
DISPLAY MEMORY
)";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::vector<uint8_t> image = fuzz::CompileSource(kProgram);
    fuzz::WriteFile("T.MEM", std::string_view(reinterpret_cast<const char*>(data), size));
    fuzz::RunImage(image);
    return 0;
}

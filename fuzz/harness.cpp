#include "fuzz/harness.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "compiler/compiler.h"
#include "compiler/source.h"
#include "exec/runtime.h"
#include "host/runtime_host.h"

namespace vel::fuzz {

const std::string& ScratchDir() {
    static const std::string dir = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "vel-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data()) || chdir(pattern.c_str()) != 0) {
            std::perror("vel fuzz: scratch directory");
            std::abort();
        }
        // Removed at exit; a crash leaves it for the post-mortem.
        static struct Cleanup {
            std::string path;
            ~Cleanup() {
                std::error_code ec;
                std::filesystem::remove_all(path, ec);
            }
        } cleanup{pattern};
#ifdef VEL_ERR_DAT
        // Error texts as velrun finds them beside itself, so that errors read
        // ERR.DAT and its severities as in a real run.
        std::error_code ec;
        std::filesystem::copy_file(VEL_ERR_DAT, pattern + "/ERR.DAT", ec);
#endif
        return pattern;
    }();
    return dir;
}

void WriteFile(const std::string& name, std::string_view bytes) {
    ScratchDir();
    std::FILE* f = std::fopen(name.c_str(), "wb");
    if (!f) std::abort();
    // An empty input may come without data at all.
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

std::vector<uint8_t> CompileSource(std::string_view text) {
    Diagnostics diags;
    std::vector<Unmappable> unmappable;
    SourceFile file;
    file.path = "T.PRG";
    file.programName = "T";
    file.statements = SplitStatements(DecodeSource(text, unmappable));
    if (!unmappable.empty()) return {};
    Compiler compiler(diags);
    compiler.CompileFiles({file});
    if (diags.Any()) return {};
    std::vector<uint8_t> image = compiler.Finish();
    if (diags.Any()) return {};
    return image;
}

int RunOverlayFile(const std::string& name, platform::Script script) {
    ScratchDir();
    // The smallest screen that holds the main window (82 x 28 cells): composing
    // the frame is a fixed cost of every run.
    platform::Capabilities screen;
    screen.screenWidth = 82 * 8;
    screen.screenHeight = 28 * 16;
    platform::HeadlessBackend backend(std::move(script), screen);
    backend.SetEcho(nullptr);
    int status;
    {
        Runtime rt;
        rt.statementLimit = kStatementLimit;
        rt.nativeLibraries = false;
        RuntimeHost host(rt, &backend);
        rt.host = &host;
        RegisterSubsystems(rt);
        // Composing the frame at every box and wait costs more than most runs:
        // the final screen is composed once.
        host.ws.SetPresenting(false);
        status = host.Run(name);
        host.ws.Compose();
        rt.host = nullptr;
    }
    return status;
}

int RunImage(const std::vector<uint8_t>& image, platform::Script script) {
    WriteFile("T.VLO", std::string_view(reinterpret_cast<const char*>(image.data()), image.size()));
    return RunOverlayFile("T.VLO", std::move(script));
}

}  // namespace vel::fuzz

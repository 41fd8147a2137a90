// velpack: writes a compressed distribution file for the installer.
//
//   velpack IN [OUT] [--name NAME]
//
// OUT defaults to IN with its last character replaced by '_' (PROG.EXE ->
// PROG.EX_); NAME, the name the installer gives the expanded file, defaults to
// IN's file name and must be an 8.3 name.
#include <CLI/CLI.hpp>
#include <filesystem>
#include <iostream>

#include "install/expand.h"
#include "install/pack.h"

int main(int argc, char** argv) {
    CLI::App app{"Compresses a file for installation by INSTALL.INF."};
    std::string input, output, name;
    app.add_option("IN", input, "File to compress")->required();
    app.add_option("OUT", output, "Compressed file (default: IN with its last letter as '_')");
    app.add_option("--name", name, "Name to install under (default: IN's file name)");
    CLI11_PARSE(app, argc, argv);

    namespace fs = std::filesystem;
    fs::path in(input);
    if (name.empty()) name = in.filename().string();
    if (!vel::IsValidStoredName(name)) {
        std::cerr << "velpack: \"" << name
                  << "\" is not an 8.3 file name; choose one with --name\n";
        return 2;
    }
    fs::path out = output.empty()
                       ? in.parent_path() / vel::DefaultPackedName(in.filename().string())
                       : fs::path(output);
    vel::PackResult result = vel::PackFile(in, out, name);
    if (result.error == 6000) {
        std::cerr << "velpack: " << out.string() << " is the input itself; name another OUT\n";
        return 1;
    }
    if (result.error) {
        std::cerr << "velpack: cannot pack " << in.string() << " into " << out.string()
                  << " (error " << result.error << ")\n";
        return 1;
    }
    std::cout << in.string() << " -> " << out.string() << " (" << name << "): " << result.inputSize
              << " -> " << result.outputSize << " bytes\n";
    return 0;
}

// install: installs an application from its distribution disks by INSTALL.INF.
//
//   install [--source DIR] [--target DIR] [--yes] [--group NAME | --no-group]
//           [--windows-dir DIR] [--drive X=DIR]... [--disk KEY=DIR]... [--verbose]
//
// Exit status: 0 installed, 1 installation failed, 2 cancelled, 3 bad or missing
// script, 4 another installation is running, 64 no terminal and no --yes.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <memory>

#include "install/batch_ui.h"
#include "install/file_copy.h"
#include "install/flow.h"
#include "install/terminal_ui.h"
#include "install/texts.h"

namespace {

// Set by SIGINT and SIGTERM in batch mode; the progress dialog's Cancel.
volatile std::sig_atomic_t g_interrupted = 0;

// Only sets a flag, because little else is allowed in a signal handler; the batch UI gets the
// flag's address and can look at it later.
void OnInterrupt(int) {
    g_interrupted = 1;
}

// Accepts only absolute values: an unset, empty or relative variable such as TMPDIR=tmp yields the
// fallback.
std::filesystem::path EnvPath(const char* name, const std::filesystem::path& fallback) {
    const char* value = std::getenv(name);
    if (value && value[0] == '/') return value;
    return fallback;
}

// Finds the directory of the running program through the Linux link /proc/self/exe, and uses the
// current directory if that link cannot be read.
std::filesystem::path ProgramDirectory() {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::current_path() : exe.parent_path();
}

// Splits at the first equals sign, so 2=/a=b gives the name 2 and the value /a=b. A missing sign
// or an empty name is refused; an empty value is accepted.
bool SplitAssignment(const std::string& text, std::string& name, std::string& value) {
    size_t eq = text.find('=');
    if (eq == std::string::npos || eq == 0) return false;
    name = text.substr(0, eq);
    value = text.substr(eq + 1);
    return true;
}

}  // namespace

// Turns the options into settings, picks the batch or the terminal UI, and runs the installation
// under a lock. Wrong arguments and a missing terminal end it before the lock is taken.
int main(int argc, char** argv) {
    // Takes only the character type from the environment; number formatting stays that of the C
    // locale.
    std::setlocale(LC_CTYPE, "");
    CLI::App app{"Installs a Velmar application as its INSTALL.INF describes."};
    std::string source, target, windowsDir, group;
    std::vector<std::string> driveArgs, diskArgs;
    bool yes = false, noGroup = false, verbose = false;
    app.add_option("--source", source, "Distribution directory (default: the installer's own)");
    app.add_option("--target", target, "Target directory (answers or fills the first dialog)");
    app.add_flag("--yes,-y", yes, "Answer every dialog without asking; progress goes to stderr");
    auto* groupOpt = app.add_option("--group", group, "Name of the program group");
    app.add_flag("--no-group", noGroup, "Create no program group")->excludes(groupOpt);
    app.add_option("--windows-dir", windowsDir, "Windows directory for [Windows Files]");
    app.add_option("--drive", driveArgs, "Host directory of a DOS drive, e.g. C=/home/anna");
    app.add_option("--disk", diskArgs, "Path of a disk by its key or label, e.g. 2=/media/disk2");
    app.add_flag("--verbose,-v", verbose, "Show the group commands and each copied file");
    // The macro returns from main itself after a parse error or a request for help, so nothing
    // below runs then.
    CLI11_PARSE(app, argc, argv);

    namespace fs = std::filesystem;
    const fs::path home = EnvPath("HOME", "/");
    const fs::path dataHome = EnvPath("XDG_DATA_HOME", home / ".local/share");
    const fs::path configHome = EnvPath("XDG_CONFIG_HOME", home / ".config");
    const fs::path tempDir = EnvPath("TMPDIR", "/tmp");
    std::error_code ec;
    const fs::path cwd = fs::current_path(ec);

    vel::InstallSettings settings;
    settings.cwd = cwd;
    // Gives drive C a directory before the --drive arguments are applied, so DOS paths on C work
    // without any option.
    settings.drives.Set('C', home);
    for (const std::string& arg : driveArgs) {
        std::string letter, dir;
        // The order of the tests matters: letter[0] is read only once the name is known to be one
        // character long.
        if (!SplitAssignment(arg, letter, dir) || letter.size() != 1 ||
            !settings.drives.Set(letter[0], fs::absolute(dir, ec))) {
            std::cerr << "install: bad --drive " << arg << " (want LETTER=DIR)\n";
            return 64;
        }
    }
    // A relative argument is made absolute against the current directory; without --source the
    // files are expected beside the program.
    settings.sourcePath = source.empty() ? ProgramDirectory() : fs::absolute(source, ec);
    settings.windowsDir =
        windowsDir.empty() ? dataHome / "velmar" / "windows" : fs::absolute(windowsDir, ec);
    settings.tempDir = tempDir;
    settings.desktop = {dataHome / "applications", dataHome / "desktop-directories",
                        configHome / "menus" / "applications-merged"};
    // The real measurement; the flow calls it only through this member.
    settings.freeBytes = vel::FreeBytes;

    std::unique_ptr<vel::InstallUi> ui;
    if (yes) {
        vel::BatchAnswers answers;
        if (!target.empty()) answers.target = target;
        if (!group.empty()) answers.group = group;
        answers.noGroup = noGroup;
        for (const std::string& arg : diskArgs) {
            std::string name, dir;
            if (!SplitAssignment(arg, name, dir)) {
                std::cerr << "install: bad --disk " << arg << " (want KEY=DIR)\n";
                return 64;
            }
            answers.disks.emplace_back(name, dir);
        }
        answers.verbose = verbose;
        // Installed in batch mode only, so that Ctrl+C reaches the installation as a cancel
        // instead of ending the process in the middle of a copy.
        std::signal(SIGINT, OnInterrupt);
        std::signal(SIGTERM, OnInterrupt);
        ui = std::make_unique<vel::BatchUi>(std::move(answers), std::cerr, &g_interrupted);
    } else {
        vel::TerminalPrefill prefill;
        if (!target.empty()) prefill.target = target;
        if (!group.empty()) prefill.group = group;
        prefill.verbose = verbose;
        ui = vel::TerminalUi::Open(std::move(prefill));
        // A null result means that no dialogs can be shown, so the user is pointed to --yes.
        if (!ui) {
            std::cerr << "install: no terminal; run with --yes (and --target DIR) to install "
                         "without dialogs\n";
            return 64;
        }
    }

    // One installation at a time per user: a lock held for the whole run.
    const fs::path lockPath = EnvPath("XDG_RUNTIME_DIR", tempDir) /
                              ("velmar-install-" + std::to_string(getuid()) + ".lock");
    // The user id in the name keeps users apart when the directory is shared. O_CLOEXEC matters
    // because a started program that inherited the descriptor would keep the lock alive.
    int lock = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // LOCK_NB makes a second instance fail at once instead of waiting. A lock file that cannot be
    // opened leaves lock at -1, and the installation goes ahead without it.
    if (lock >= 0 && ::flock(lock, LOCK_EX | LOCK_NB) != 0) {
        ui->ShowMessage(vel::LoadText(vel::kTextOneInstance), vel::BoxIcon::Exclamation);
        return 4;
    }

    vel::InstallOutcome outcome = vel::RunInstallation(settings, *ui);
    // Destroys the UI while the lock is still held, so another instance cannot start before this
    // one has finished with it.
    ui.reset();
    // Closing releases the lock. The file itself stays, since removing it could let two instances
    // lock two different files of the same name.
    if (lock >= 0) ::close(lock);
    switch (outcome) {
        case vel::InstallOutcome::Success: return 0;
        case vel::InstallOutcome::Failed: return 1;
        case vel::InstallOutcome::Cancelled: return 2;
        case vel::InstallOutcome::BadScript: return 3;
    }
    // Reached only if outcome held a value outside the enumeration; it then counts as a failed
    // installation.
    return 1;
}

/*
 * Writes a program group and its items as freedesktop files: a .directory entry, a .menu file and
 * one .desktop file per item. Connect has to come first, since WriteText creates no directories;
 * CreateGroup and AddItem follow. What ties the files together is id_, which names them and forms
 * the category that the menu includes and the items carry. A command line passes through
 * splitting, target substitution, path mapping, Exec quoting and string escaping, in that order.
 */
#include "install/desktop.h"

#include <fstream>
#include <vector>

#include "install/file_copy.h"
#include "install/script.h"

namespace vel {

namespace {

constexpr std::string_view kIdPrefix = "velmar-";
constexpr std::string_view kCategoryPrefix = "X-Velmar-";

// Characters that make an Exec argument need quotes.
constexpr std::string_view kExecReserved = " \t\n\"'\\><~|&;$*?#()`";

bool WriteText(const fs::path& path, const std::string& text) {
    // Written beside the final name and renamed, so a menu never sees half a file.
    fs::path temp = path;
    // Appending to the file name keeps the temporary file in the same directory, so the rename
    // stays on one file system and replaces an old entry in one step.
    temp += ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out << text;
        out.flush();
        if (!out) {
            out.close();
            std::error_code ec;
            fs::remove(temp, ec);
            return false;
        }
    }
    std::error_code ec;
    fs::rename(temp, path, ec);
    if (ec) fs::remove(temp, ec);
    return !ec;
}

std::string XmlEscape(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

// Splits a Windows command line: blanks separate, double quotes group.
std::vector<std::string> SplitCommandLine(std::string_view line) {
    std::vector<std::string> args;
    std::string current;
    // any records that an argument has begun, even without characters yet, so "" gives an empty
    // argument while a run of blanks gives none. The line "C:\A B\X.EXE" /q gives two arguments,
    // the first without its quotes.
    bool quoted = false, any = false;
    for (char c : line) {
        if (c == '"') {
            quoted = !quoted;
            any = true;
        } else if (!quoted && (c == ' ' || c == '\t')) {
            if (any) args.push_back(std::move(current));
            current.clear();
            any = false;
        } else {
            current += c;
            any = true;
        }
    }
    if (any) args.push_back(std::move(current));
    return args;
}

std::string QuoteExecArg(std::string_view arg) {
    std::string out;
    bool needsQuotes = arg.empty() || arg.find_first_of(kExecReserved) != std::string_view::npos;
    if (needsQuotes) out += '"';
    for (char c : arg) {
        if (needsQuotes && (c == '"' || c == '`' || c == '$' || c == '\\')) out += '\\';
        if (c == '%') out += '%';
        out += c;
    }
    if (needsQuotes) out += '"';
    return out;
}

// Only DOS notation is mapped, so a switch such as /q is not mistaken for an absolute path. An
// argument on an unmapped drive is passed on as written.
std::string HostArgument(const std::string& arg, const DriveMap& drives, const fs::path& cwd) {
    if (!IsDosForm(arg)) return arg;
    std::optional<fs::path> host = ToHostPath(arg, drives, cwd);
    return host ? host->string() : arg;
}

}  // namespace

// A '-' is added only after a character already kept, so none leads and none doubles, and the last
// loop drops a trailing one: "Vel App 2.0!" gives "vel-app-2-0". Bytes of UTF-8 letters count as
// other characters.
std::string DesktopIdPart(std::string_view name) {
    std::string out;
    for (char c : name) {
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            out += c;
        } else if (c >= 'A' && c <= 'Z') {
            out += char(c - 'A' + 'a');
        } else if (!out.empty() && out.back() != '-') {
            out += '-';
        }
    }
    while (!out.empty() && out.back() == '-') out.pop_back();
    return out.empty() ? "group" : out;
}

std::string DesktopEscape(std::string_view value) {
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        char c = value[i];
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            // Blanks after the equals sign are ignored by readers of the entry, so a leading one
            // needs \s to survive.
            case ' ': out += i == 0 ? "\\s" : " "; break;
            default: out += c;
        }
    }
    return out;
}

std::string DesktopExec(std::string_view commandLine, const fs::path& targetDir,
                        const DriveMap& drives) {
    std::string exec;
    for (const std::string& arg : SplitCommandLine(commandLine)) {
        if (!exec.empty()) exec += ' ';
        exec += QuoteExecArg(
            HostArgument(SubstituteTarget(arg, targetDir.string()), drives, targetDir));
    }
    return exec;
}

// id_ is computed from name_, so name_ must stay declared before it; the parameter has been moved
// from by then.
DesktopGroup::DesktopGroup(DesktopDirs dirs, std::string name)
    : dirs_(std::move(dirs)), name_(std::move(name)), id_(DesktopIdPart(name_)) {}

fs::path DesktopGroup::DirectoryFile() const {
    return dirs_.directories / (std::string(kIdPrefix) + id_ + ".directory");
}
fs::path DesktopGroup::MenuFile() const {
    return dirs_.menus / (std::string(kIdPrefix) + id_ + ".menu");
}
fs::path DesktopGroup::ItemFolder() const {
    return dirs_.applications / (std::string(kIdPrefix) + id_);
}

bool DesktopGroup::Connect() {
    for (const fs::path& dir : {ItemFolder(), dirs_.directories, dirs_.menus})
        if (CreateDirectories(dir) != 0) return false;
    return true;
}

bool DesktopGroup::CreateGroup() {
    std::string directory = "[Desktop Entry]\nType=Directory\nName=" + DesktopEscape(name_) + "\n";
    std::string menu =
        "<!DOCTYPE Menu PUBLIC \"-//freedesktop//DTD Menu 1.0//EN\"\n"
        " \"http://www.freedesktop.org/standards/menu-spec/menu-1.0.dtd\">\n"
        "<Menu>\n"
        "  <Name>Applications</Name>\n"
        "  <Menu>\n"
        "    <Name>" +
        XmlEscape(name_) +
        "</Name>\n"
        "    <Directory>" +
        std::string(kIdPrefix) + id_ +
        ".directory</Directory>\n"
        "    <Include>\n"
        "      <Category>" +
        std::string(kCategoryPrefix) + id_ +
        "</Category>\n"
        "    </Include>\n"
        "  </Menu>\n"
        "</Menu>\n";
    return WriteText(DirectoryFile(), directory) && WriteText(MenuFile(), menu);
}

bool DesktopGroup::AddItem(std::string_view commandLine, std::string_view title,
                           std::string_view iconFile, std::string_view iconIndex,
                           const fs::path& targetDir, const DriveMap& drives) {
    std::string base = DesktopIdPart(title);
    std::string itemId = base;
    // items_ holds the IDs given out by this object: a second title "Setup" becomes setup-2, a
    // third setup-3. Files already on disk are not consulted and get replaced.
    for (int n = 2; items_.count(itemId); ++n) itemId = base + "-" + std::to_string(n);
    items_.insert(itemId);

    std::string entry = "[Desktop Entry]\nType=Application\nVersion=1.0\n";
    entry += "Name=" + DesktopEscape(title) + "\n";
    entry += "Exec=" + DesktopEscape(DesktopExec(commandLine, targetDir, drives)) + "\n";
    // Items start in the application's directory, where its overlays and tables are.
    entry += "Path=" + DesktopEscape(targetDir.string()) + "\n";
    if (!iconFile.empty()) {
        std::string icon = SubstituteTarget(iconFile, targetDir.string());
        std::optional<fs::path> host = ToHostPath(icon, drives, targetDir);
        if (host) entry += "Icon=" + DesktopEscape(host->string()) + "\n";
    }
    if (!iconIndex.empty()) entry += "X-Velmar-IconIndex=" + DesktopEscape(iconIndex) + "\n";
    // The runtime's interactive display is the terminal.
    entry += "Terminal=true\n";
    // This has to be the same text as the Category in CreateGroup, or the submenu does not pick up
    // the item.
    entry += "Categories=" + std::string(kCategoryPrefix) + id_ + ";\n";
    return WriteText(ItemFolder() / (itemId + ".desktop"), entry);
}

}  // namespace vel

#include "output/printer.h"

#include "output/output.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include <fmt/format.h>

#include "exec/errors.h"
#include "exec/host_services.h"
#include "exec/interp.h"
#include "exec/runtime.h"
#include "exec/statements.h"
#include "exec/value.h"
#include "lang/int_cast.h"
#include "lang/opcodes.h"
#include "lang/set_switches.h"
#include "platform/codepage.h"
#include "platform/fs.h"
#include "platform/print/command.h"
#include "resources/string_table.h"

namespace vel::output {
namespace {

constexpr char kFormFeed = '\x0C';
// The page printer's margins when none is set and the page is large enough.
constexpr int kPageMargin = 4, kMarginFromLines = 60, kMarginFromColumns = 80;
// Lines of the page kept free at the bottom, as the printer driver's page
// geometry leaves them.
constexpr int kPageReserve = 6;
// Port status bytes: not busy and selected; time-out and I/O error.
constexpr int kPortReady = 0x90, kPortError = 0x09;

std::string Upper(std::string_view s) {
    std::string up(s);
    for (char& c : up) c = char(std::toupper(static_cast<unsigned char>(c)));
    return up;
}

// The port of a name: 1..3, 0 when it names none.
int PortOf(std::string_view name) {
    std::string up = Upper(name);
    if (up == "1" || up == "2" || up == "3") return up[0] - '0';
    if (up == "PRN" || up == "LPT1:" || up == "PRN:") return 1;
    if (up.size() >= 4 && up.size() <= 5 && up.starts_with("LPT") && up[3] >= '1' && up[3] <= '3' &&
        (up.size() == 4 || up[4] == ':'))
        return up[3] - '0';
    return 0;
}

// A shell word that stays one word.
std::string Quoted(std::string_view word) {
    std::string q = "'";
    for (char c : word) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// The program's command when CUPS is there to take the output.
std::string DefaultCommand() {
    return platform::ProgramOnPath("lp") ? "lp" : "";
}

// A file name in dir not in use: base.ext, base_1.ext, ...
std::string FreeName(const std::string& dir, const std::string& base, const std::string& ext) {
    struct stat st {};
    std::string name = dir + base + ext;
    for (int n = 1; ::stat(name.c_str(), &st) == 0; ++n)
        name = dir + base + "_" + std::to_string(n) + ext;
    return name;
}

// One character of the runtime's code page in the destination's.
void AppendConverted(std::string& out, char c, bool utf8) {
    auto byte = static_cast<uint8_t>(c);
    if (byte < 0x80) {
        out += c;
        return;
    }
    char32_t u = platform::ToUnicode(byte, platform::CodePage::Ansi1252);
    if (utf8) {
        platform::AppendUtf8(out, u);
        return;
    }
    int oem = platform::OemByte(u);
    out += oem < 0 ? '?' : char(oem);
}

}  // namespace

Printer::~Printer() {
    file_.Discard();
    pdf_.Discard();
}

// --- Destinations -----------------------------------------------------------------------

// A configured route: "|command", a file name, or (empty) lp when it is
// there, else the file base + ext in the program's directory. A port's
// command gets a spool, a file the output itself; pages are pages either way.
Printer::Route Printer::Configured(const std::string& configured, const std::string& base,
                                   const char* ext, bool pages) const {
    Kind toCommand = pages ? Kind::Pages : Kind::Spool, toFile = pages ? Kind::Pages : Kind::File;
    if (configured.empty()) {
        std::string command = DefaultCommand();
        if (!command.empty()) return {toCommand, base, command};
        return {toFile, home_ + base + ext, {}};
    }
    if (configured[0] == '|') return {toCommand, base, configured.substr(1)};
    return {toFile, platform::HostPath(configured), {}};
}

Printer::Route Printer::PortRoute(int port) const {
    return Configured(routes_.ports[port - 1], fmt::format("LPT{}", port), ".PRN", false);
}

Printer::Route Printer::PageRoute() const {
    std::string base = rt_.programName.empty() ? "VELRUN" : Upper(rt_.programName);
    return Configured(routes_.pages, base, ".PDF", true);
}

Printer::Route Printer::Resolve(std::string_view name) const {
    if (name.empty()) return PortRoute(1);
    if (int port = PortOf(name)) return PortRoute(port);
    if (Upper(name) == "GRAP") return PageRoute();
    // \\server\queue: the queue of that name.
    if (name.size() > 2 && (name.starts_with("\\\\") || name.starts_with("//"))) {
        std::string_view queue = name.substr(name.find_last_of("\\/") + 1);
        if (!queue.empty()) return {Kind::Spool, "QUEUE", "lp -d " + Quoted(queue)};
    }
    return {Kind::File, platform::HostPath(name), {}};
}

int Printer::Status(int port) const {
    if (Upper(name_) == "GRAP") return 0;  // no driver setup to show: it is done
    if (port < 1 || port > 3) return -1;
    Route route = PortRoute(port);
    if (route.kind == Kind::File) return kPortReady;
    std::string program = route.command.substr(0, route.command.find_first_of(" \t"));
    return platform::ProgramOnPath(program) ? kPortReady : kPortError;
}

void Printer::SetName(std::string_view name) {
    std::string wanted = name.empty() ? std::string("1") : std::string(name);
    Close();
    name_ = wanted;
    // A new destination starts on a new page.
    rt_.status.printerRow = rt_.status.printerColumn = 0;
    topPending_ = leftPending_ = true;
    OpenUnlessPort();
}

void Printer::OpenUnlessPort() {
    // A port is opened by its first character, so that one never printed
    // to leaves no file behind.
    if (!PortOf(name_)) Open();
}

void Printer::Open() {
    if (kind_ != Kind::Closed) return;
    Route route = Resolve(name_);
    hadOutput_ = false;
    cancelled_ = false;
    command_ = route.command;
    utf8_ = !route.command.empty();
    int e = 0;
    std::string path = route.path;
    switch (route.kind) {
        case Kind::File: e = file_.Open(path, platform::OutputFile::Mode::Append); break;
        case Kind::Spool:
            path = FreeName(home_, route.path, ".PRN");
            e = file_.Open(path, platform::OutputFile::Mode::Replace);
            break;
        case Kind::Pages: {
            if (!command_.empty()) path = FreeName(home_, route.path, ".PDF");
            e = pdf_.Open(path, geometry_);
            // The driver's page: 12-point lines less the reserve, the
            // columns less the left margin and one.
            pageLines_ = geometry_.Lines() - kPageReserve;
            pageColumns_ = geometry_.Columns() - rt_.sets.Get(setopt::Margin) - 1;
            int top = rt_.sets.Get(setopt::TopMargin), left = rt_.sets.Get(setopt::Margin);
            pageTop_ = top == 0 && pageLines_ > kMarginFromLines ? kPageMargin : top;
            pageLeft_ = left == 0 && pageColumns_ > kMarginFromColumns ? kPageMargin : left;
            page_.clear();
            pageHasOutput_ = false;
            break;
        }
        case Kind::Closed: break;
    }
    if (e) RaiseErrorWithText(rt_, fmt::format("{}: {}", path, std::strerror(e)), 34);
    kind_ = route.kind;
    if (PagePrinter()) {
        rt_.status.printerRow = int16_t(pageTop_);
        rt_.status.printerColumn = 0;
        topPending_ = false;
    }
}

int Printer::SendSpool(const std::string& path, const std::string& command, std::string& detail) {
    for (;;) {
        platform::CommandResult r = platform::RunWithInput(command, path);
        if (r.ok) {
            ::unlink(path.c_str());
            return 0;
        }
        // The printer does not answer: the text stays in the file.
        std::string text =
            fmt::format("{}\n{}\nDie Ausgabe bleibt in {}", RuntimeString(7), r.message, path);
        int answer = rt_.host ? rt_.host->MessageBox(BoxKind::ErrorChoice, text) : kAnswerAbort;
        if (answer == kAnswerRetry) continue;
        if (answer == kAnswerIgnore) cancelled_ = true;
        detail.clear();
        return 0;
    }
}

int Printer::CloseDestination(std::string& detail) {
    Kind kind = kind_;
    kind_ = Kind::Closed;
    targetPending_ = false;
    switch (kind) {
        case Kind::Closed: return 0;
        case Kind::File: {
            std::string path = file_.Path();
            if (int e = file_.Close()) {
                detail = fmt::format("{}: {}", path, std::strerror(e));
                return 26;
            }
            return 0;
        }
        case Kind::Spool: {
            std::string path = file_.Path();
            if (!hadOutput_) {
                file_.Discard();
                return 0;
            }
            if (int e = file_.Close()) {
                detail = fmt::format("{}: {}", path, std::strerror(e));
                return 26;
            }
            return SendSpool(path, command_, detail);
        }
        case Kind::Pages: {
            std::string path = pdf_.Path();
            if (pageHasOutput_) EndPage();
            if (!hadOutput_) {
                pdf_.Discard();
                return 0;
            }
            if (int e = pdf_.Close()) {
                detail = fmt::format("{}: {}", path, std::strerror(e));
                return 26;
            }
            if (command_.empty()) return 0;
            return SendSpool(path, command_, detail);
        }
    }
    return 0;
}

void Printer::Close() {
    std::string detail;
    if (int n = CloseDestination(detail)) {
        name_ = "1";
        RaiseErrorWithText(rt_, detail, n);
    }
}

void Printer::Shutdown() {
    std::string detail;
    int n = CloseDestination(detail);
    std::string alternate = alternate_.Path();
    int a = alternate_.Close();
    textFile_.Discard();
    if (!rt_.host) return;
    if (n) rt_.host->MessageBox(BoxKind::Error, fmt::format("Fehler {}: {}", n, detail));
    if (a)
        rt_.host->MessageBox(BoxKind::Error,
                             fmt::format("Fehler 26: {}: {}", alternate, std::strerror(a)));
}

void Printer::WriteFailed(int err, const std::string& path) {
    // The file is closed (what it got of this output removed) and the name cleared.
    kind_ = Kind::Closed;
    name_ = "1";
    RaiseErrorWithText(rt_, fmt::format("{}: {}", path, std::strerror(err)), 26);
}

// --- Characters -------------------------------------------------------------------------

int Printer::TopMargin() const {
    return PagePrinter() ? pageTop_ : std::max<int>(rt_.sets.Get(setopt::TopMargin), 0);
}
int Printer::LeftMargin() const {
    return PagePrinter() ? pageLeft_ : std::max<int>(rt_.sets.Get(setopt::Margin), 0);
}

void Printer::SendRaw(std::string_view bytes) {
    if (textFile_.IsOpen()) {
        std::string path = textFile_.Path();
        if (int e = textFile_.Write(bytes)) {
            RaiseErrorWithText(rt_, fmt::format("{}: {}", path, std::strerror(e)), 26);
        }
        return;
    }
    hadOutput_ = true;
    std::string out;
    for (char c : bytes) AppendConverted(out, c, utf8_);
    std::string path = file_.Path();
    if (int e = file_.Write(out)) WriteFailed(e, path);
}

void Printer::DrawOnPage(char c) {
    StatusCounters& s = rt_.status;
    if (c == '\r' || c == '\n' || c == kFormFeed) return;
    size_t line = size_t(std::max<int>(s.printerRow, 0));
    size_t column = size_t(std::max<int>(s.printerColumn, 0));
    if (page_.size() <= line) page_.resize(line + 1);
    std::string& cells = page_[line];
    if (cells.size() <= column) cells.resize(column + 1, ' ');
    cells[column] = c;
    pageHasOutput_ = hadOutput_ = true;
}

namespace {

// The dialog while a page is sent; taken away however the sending ends.
class PageDialog {
  public:
    explicit PageDialog(Host* host) : host_(host) {
        if (host_) host_->BeginPageDialog();
    }
    ~PageDialog() { End(); }
    PageDialog(const PageDialog&) = delete;
    PageDialog& operator=(const PageDialog&) = delete;
    // Whether its button was pressed.
    bool End() {
        bool pressed = host_ && host_->EndPageDialog();
        host_ = nullptr;
        return pressed;
    }

  private:
    Host* host_;
};

}  // namespace

void Printer::EndPage() {
    PageDialog dialog(rt_.host);
    for (size_t line = 0; line < page_.size(); ++line) {
        const std::string& cells = page_[line];
        size_t end = cells.find_last_not_of(' ');
        if (end == std::string::npos) continue;
        pdf_.Text(int(line), pageLeft_,
                  platform::ToUtf8(std::string_view(cells).substr(0, end + 1),
                                   platform::CodePage::Ansi1252, true));
    }
    page_.clear();
    pageHasOutput_ = false;
    if (int e = pdf_.EndPage()) {
        std::string path = pdf_.Path();
        pdf_.Discard();
        dialog.End();
        WriteFailed(e, path);
    }
    // "Druck abbrechen": nothing more is printed of this job.
    if (dialog.End()) cancelled_ = true;
}

bool Printer::Page(OutputHooks::Page& out) {
    if (!PagePrinter() || !pdf_.IsOpen() || textFile_.IsOpen()) return false;
    const platform::PageGeometry& g = pdf_.Geometry();
    out.cairo = pdf_.Context();
    out.width = g.width;
    out.height = g.height;
    out.charWidth = g.charWidth;
    out.lineHeight = g.lineHeight;
    out.row = std::max<int>(rt_.status.printerRow, 0);
    out.col = std::max<int>(rt_.status.printerColumn, 0) + pageLeft_;
    pageHasOutput_ = hadOutput_ = true;
    return out.cairo != nullptr;
}

void Printer::Send(char c) {
    if (PagePrinter() && !textFile_.IsOpen()) {
        DrawOnPage(c);
        return;
    }
    SendRaw(std::string_view(&c, 1));
}

// The empty lines of a pending top margin, output without the page-break
// check; the line is then the top margin.
void Printer::ApplyTopMargin() {
    if (!topPending_) return;
    topPending_ = false;
    int top = TopMargin();
    for (int i = 0; i < top; ++i) SendRaw("\r\n");
    rt_.status.printerRow = int16_t(top);
    rt_.status.printerColumn = 0;
    leftPending_ = true;
}

// The print character operation: margins first, then the character, then
// the position and the page break.
void Printer::Put(char c) {
    if (cancelled_ && !textFile_.IsOpen()) return;
    if (!textFile_.IsOpen()) Open();
    StatusCounters& s = rt_.status;
    bool page = PagePrinter() && !textFile_.IsOpen();
    ApplyTopMargin();
    // A blank line needs no margin before its line end.
    if (leftPending_ && c != '\r' && c != '\n' && c != kFormFeed) {
        leftPending_ = false;
        if (!page) SendRaw(std::string(size_t(LeftMargin()), ' '));
    }
    Send(c);
    if (c == '\r' && page)
        s.printerColumn = 0;
    else
        s.printerColumn = SaturateTo<int16_t>(s.printerColumn + 1);
    if (c != '\n') return;
    s.printerRow = SaturateTo<int16_t>(s.printerRow + 1);
    s.printerColumn = 0;
    leftPending_ = true;
    int length = s.pageLength;
    if (page && (length <= 0 || length > pageLines_)) length = pageLines_;
    if (length > 0 && s.printerRow >= length) Eject();
}

void Printer::Print(std::string_view text) {
    StatusCounters& s = rt_.status;
    while (!text.empty()) {
        // On a file (the margins out, or no left margin to put), a run of
        // characters up to a line feed or form feed goes out at once: only
        // those two act on more than the column.
        bool direct =
            textFile_.IsOpen() || (!cancelled_ && (kind_ == Kind::File || kind_ == Kind::Spool));
        if (direct && !topPending_ && (!leftPending_ || LeftMargin() == 0)) {
            size_t n = 0;
            while (n < text.size() && text[n] != '\n' && text[n] != kFormFeed) ++n;
            if (n > 0) {
                if (text.substr(0, n).find_first_not_of('\r') != std::string_view::npos)
                    leftPending_ = false;
                SendRaw(text.substr(0, n));
                s.printerColumn = SaturateTo<int16_t>(double(s.printerColumn) + double(n));
                text.remove_prefix(n);
                continue;
            }
        }
        Put(text[0]);
        text.remove_prefix(1);
    }
}

void Printer::PrintAt(int line, int column, std::string_view text) {
    StatusCounters& s = rt_.status;
    int length = s.pageLength;
    if (PagePrinter() && (length <= 0 || length > pageLines_)) length = pageLines_;
    if (length > 0 && line >= length) {
        Eject();
        line %= length;
    } else if (line < s.printerRow && !PagePrinter()) {
        Eject();
    }
    if (PagePrinter() && !textFile_.IsOpen()) {
        // The page takes the position as it is.
        Open();
        s.printerRow = int16_t(line);
        s.printerColumn = int16_t(column);
        Print(text);
        return;
    }
    // The margin's lines count towards the target, not after it.
    if (!cancelled_ || textFile_.IsOpen()) {
        if (!textFile_.IsOpen()) Open();
        ApplyTopMargin();
    }
    while (s.printerRow < line) {
        int16_t before = s.printerRow;
        Print("\r\n");
        if (s.printerRow <= before) break;  // cancelled, or the page length reached
    }
    if (column > s.printerColumn)
        Print(std::string(size_t(column - s.printerColumn), ' '));
    else if (column < s.printerColumn)
        Print("**");
    // Leading line ends go one by one, each moving the position.
    Print(text);
}

void Printer::Eject() {
    StatusCounters& s = rt_.status;
    if (textFile_.IsOpen()) {
        SendRaw("\x0C\r\n");
    } else if (PagePrinter()) {
        if (pageHasOutput_) EndPage();
    } else if (rt_.sets.Get(setopt::Printer) || IsOpen()) {
        Put(kFormFeed);
    } else {
        // Opened just for the form feed.
        Put(kFormFeed);
        Close();
    }
    s.printerRow = PagePrinter() ? int16_t(pageTop_) : 0;
    s.printerColumn = 0;
    topPending_ = !PagePrinter();
    leftPending_ = true;
}

void Printer::SetTarget(int line, int column) {
    targetPending_ = true;
    targetLine_ = line;
    targetColumn_ = column;
}

bool Printer::TakeTarget(int& line, int& column) {
    if (!targetPending_) return false;
    targetPending_ = false;
    line = targetLine_;
    column = targetColumn_;
    return true;
}

// --- Text files of reports and labels, the alternate file -------------------------------

void Printer::BeginTextFile(const std::string& path) {
    if (int e = textFile_.Open(path, platform::OutputFile::Mode::Replace))
        RaiseErrorWithText(rt_, fmt::format("{}: {}", path, std::strerror(e)), 34);
}

void Printer::EndTextFile() {
    std::string path = textFile_.Path();
    if (int e = textFile_.Close())
        RaiseErrorWithText(rt_, fmt::format("{}: {}", path, std::strerror(e)), 26);
}

void Printer::DiscardTextFile() {
    textFile_.Discard();
}

void Printer::OpenAlternate(const std::string& path, bool additive) {
    CloseAlternate();
    auto mode = additive ? platform::OutputFile::Mode::Append : platform::OutputFile::Mode::Replace;
    if (int e = alternate_.Open(path, mode))
        RaiseErrorWithText(rt_, fmt::format("{}: {}", path, std::strerror(e)), 34);
}

void Printer::CloseAlternate() {
    std::string path = alternate_.Path();
    if (int e = alternate_.Close())
        RaiseErrorWithText(rt_, fmt::format("{}: {}", path, std::strerror(e)), 26);
}

void Printer::WriteAlternate(std::string_view text) {
    if (!alternate_.IsOpen()) return;
    std::string path = alternate_.Path();
    if (int e = alternate_.Write(text))
        RaiseErrorWithText(rt_, fmt::format("{}: {}", path, std::strerror(e)), 26);
}

// --- The runtime's side -----------------------------------------------------------------

OutputRedirection::OutputRedirection(Runtime& rt, bool toPrint, const std::string& file) : rt_(rt) {
    if (!file.empty()) {
        PrinterOf(rt).BeginTextFile(platform::HostPath(file));
        toFile_ = true;
        printerWas_ = rt.sets.Get(setopt::Printer);
        rt.sets.Set(setopt::Printer, 1);
    } else if (toPrint) {
        echo_.emplace(rt, true);
    }
}

OutputRedirection::~OutputRedirection() {
    if (!toFile_) return;
    rt_.sets.Set(setopt::Printer, printerWas_);
    PrinterOf(rt_).DiscardTextFile();
}

void OutputRedirection::Finish() {
    if (toFile_) {
        toFile_ = false;
        rt_.sets.Set(setopt::Printer, printerWas_);
        PrinterOf(rt_).EndTextFile();
    }
    echo_.reset();
}

bool OutputRedirection::Cancelled() const {
    return PrinterOf(rt_).Cancelled();
}

Printer& PrinterOf(Runtime& rt) {
    return *rt.printer;
}

void SetPrintEcho(Runtime& rt, bool on) {
    rt.sets.Set(setopt::Printer, on ? 1 : 0);
    if (on)
        PrinterOf(rt).OpenUnlessPort();
    else
        PrinterOf(rt).Close();
}

void SetDevice(Runtime& rt, bool on) {
    bool was = rt.sets.Get(setopt::Device) != 0;
    rt.sets.Set(setopt::Device, on ? 1 : 0);
    Printer& p = PrinterOf(rt);
    if (on) {
        p.OpenUnlessPort();
    } else if (was && !rt.sets.Get(setopt::Printer)) {
        // Back on the screen: the job is complete, and goes to the printer now.
        p.Close();
    }
}

namespace {

bool DeviceOutput(Runtime& rt, std::string_view text) {
    if (!rt.printer || !rt.sets.Get(setopt::Device)) return false;
    int line = 0, column = 0;
    if (!rt.printer->TakeTarget(line, column)) return false;
    rt.printer->PrintAt(line, column, text);
    return true;
}

void PrinterOutput(Runtime& rt, std::string_view text) {
    if (rt.printer) rt.printer->Print(text);
}

void AlternateOutput(Runtime& rt, std::string_view text) {
    if (rt.printer) rt.printer->WriteAlternate(text);
}

bool DevicePosition(Runtime& rt, int row, int col) {
    if (!rt.printer || !rt.sets.Get(setopt::Device)) return false;
    rt.printer->SetTarget(row, col);
    return true;
}

void PrinterPosition(Runtime& rt, int row, int col) {
    if (rt.printer) rt.printer->PrintAt(row, col, "");
}

int PrinterStatus(Runtime& rt, int port) {
    return rt.printer ? rt.printer->Status(port) : -1;
}

// EJECT (op 142).
int EjectStatement(Runtime& rt) {
    PrinterOf(rt).Eject();
    return kContinue;
}

// SET ALTERNATE TO file [ADDITIVE] (op 153): file name register 1 (".TXT");
// modifier 1 = 1 adds to the file's end.
int SetAlternate(Runtime& rt) {
    PrinterOf(rt).OpenAlternate(platform::HostPath(rt.reg.fileName1), rt.reg.mod1 == 1);
    return kContinue;
}

// 165/15: SET ALTERNATE TO, CLOSE ALTERNATE.
int CloseAlternate(Runtime& rt) {
    PrinterOf(rt).CloseAlternate();
    return kContinue;
}

// 165/18: the printer is closed.
int ClosePrinter(Runtime& rt) {
    PrinterOf(rt).Close();
    return kContinue;
}

// 165/21: SET PRINTER TO name.
int PrinterDestination(Runtime& rt) {
    std::string name = PopCharacter(rt);
    PrinterOf(rt).SetName(name);
    return kContinue;
}

constexpr uint16_t kEject = 142, kSetAlternate = 153;
constexpr int kCloseAlternate = 15, kClosePrinter = 18, kPrinterDestination = 21;

}  // namespace

// The page while output goes to the page printer: SET DEVICE TO PRINTER or
// SET PRINT ON, the page printer open.
bool PrintedPage(Runtime& rt, OutputHooks::Page& page) {
    if (!rt.printer || !(rt.sets.Get(setopt::Device) || rt.sets.Get(setopt::Printer))) return false;
    return rt.printer->Page(page);
}

void InstallOutputHooks(OutputHooks& hooks) {
    hooks.page = PrintedPage;
    hooks.device = DeviceOutput;
    hooks.printer = PrinterOutput;
    hooks.alternate = AlternateOutput;
    hooks.devicePosition = DevicePosition;
    hooks.printerPosition = PrinterPosition;
    hooks.printerStatus = PrinterStatus;
}

void RegisterPrinterStatements(StatementTable& table) {
    table.Register(kEject, EjectStatement);
    table.Register(kSetAlternate, SetAlternate);
    table.RegisterMultiPurpose(kCloseAlternate, CloseAlternate);
    table.RegisterMultiPurpose(kClosePrinter, ClosePrinter);
    table.RegisterMultiPurpose(kPrinterDestination, PrinterDestination);
}

}  // namespace vel::output

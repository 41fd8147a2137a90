// The printer channel: everything printed (?, ?? and @ SAY with the printer
// as device, LIST and DISPLAY TO PRINT, reports, labels, EJECT) passes
// through one character channel with a print position, and reaches one
// destination chosen by the printer name (SET PRINTER TO):
//
//   "1".."3", LPT1..LPT3, PRN   a port: what config.dat names for it (LPTn =
//                               file or |command), else lp when CUPS is
//                               there, else the file LPTn.PRN beside the program
//   \\server\queue              the print queue of that name (lp -d queue)
//   GRAP                        the page printer: PDF pages (PRINTPDF = file
//                               or |command, else lp, else PROGRAM.PDF)
//   anything else               a file or device, output added at its end
//
// The print position is the runtime's printer row and column (PROW(),
// PCOL()); the page length is PAGELTH(). A pending top margin (after every
// page break) and a pending left margin (after every line feed) are output
// just before the next character.
//
// States: closed -> open (the first character, SET PRINTER TO) -> closed (SET
// PRINT OFF, the end of a TO PRINT statement, SET PRINTER TO another name,
// the end of the run). Output handed to a command is kept in a spool file
// and sent when the destination closes; when the command fails the spool
// file stays, and the user is told where.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "exec/host_services.h"
#include "platform/print/output_file.h"
#include "platform/print/pdf_pages.h"

namespace vel {
struct Runtime;
class StatementTable;
struct OutputHooks;
}  // namespace vel

namespace vel::output {

// config.dat's print routes: a file name, or a command after "|"; empty
// gives the default.
struct PrintRoutes {
    std::string ports[3];  // LPT1..LPT3
    std::string pages;     // PRINTPDF: the page printer's documents
};

class Printer {
  public:
    explicit Printer(Runtime& rt) : rt_(rt) {}
    Printer(const Printer&) = delete;
    Printer& operator=(const Printer&) = delete;
    ~Printer();

    void Configure(const PrintRoutes& routes) { routes_ = routes; }
    // The program's directory, where port files and documents are kept.
    void SetHomeDirectory(std::string dir) { home_ = std::move(dir); }

    // SET PRINTER TO: a file destination open is closed first; the new one
    // is opened. An empty name is the first port.
    void SetName(std::string_view name);
    const std::string& Name() const { return name_; }
    void Open();
    // Opens a file or the page printer now; a port opens with its first character.
    void OpenUnlessPort();
    // Closes the destination and sends what a command is to print; the
    // failures it raises come after everything is closed.
    void Close();
    bool IsOpen() const { return kind_ != Kind::Closed; }
    // The page being printed by the page printer (its cairo context, size,
    // character cell and print position), for pictures and charts; false
    // when the page printer is not open.
    bool Page(OutputHooks::Page& out);

    void Print(std::string_view text);
    // Positioned output: the lines and columns up to the target are output
    // first; a target above the current line (or below the page) ejects.
    void PrintAt(int line, int column, std::string_view text);
    void Eject();

    // Output of a report or labels TO FILE: the channel's characters go to
    // this text file instead, until it is ended.
    void BeginTextFile(const std::string& path);
    void EndTextFile();
    void DiscardTextFile();
    bool Cancelled() const { return cancelled_; }
    // The printer takes nothing more (cancelled), and no text file is taking it instead.
    bool Stopped() const { return cancelled_ && !textFile_.IsOpen(); }

    // The alternate file (SET ALTERNATE TO, SET ALTERNATE ON).
    void OpenAlternate(const std::string& path, bool additive);
    void CloseAlternate();
    void WriteAlternate(std::string_view text);

    // @ row, col while the device is the printer: the next SAY prints there.
    void SetTarget(int line, int column);
    bool TakeTarget(int& line, int& column);

    // PRNTSTAT: the page printer 0 (its setup needs no dialog), a port 1..3
    // its status byte (ready when its file or command is there), else -1.
    int Status(int port) const;

    // The end of the run: closes everything, showing failures in boxes.
    void Shutdown();

  private:
    enum class Kind { Closed, File, Spool, Pages };
    struct Route {
        Kind kind = Kind::File;
        std::string path;     // the file (Kind::File), the spool's base name
        std::string command;  // Kind::Spool: run with the spool on its input
    };
    Route Resolve(std::string_view name) const;
    Route Configured(const std::string& configured, const std::string& base, const char* ext,
                     bool pages) const;
    Route PortRoute(int port) const;
    Route PageRoute() const;
    void Put(char c);
    void ApplyTopMargin();
    void Send(char c);
    void SendRaw(std::string_view bytes);
    void DrawOnPage(char c);
    void EndPage();
    int TopMargin() const;
    int LeftMargin() const;
    bool PagePrinter() const { return kind_ == Kind::Pages; }
    // Closes without raising: the error number and its detail, 0 when fine.
    int CloseDestination(std::string& detail);
    int SendSpool(const std::string& path, const std::string& command, std::string& detail);
    [[noreturn]] void WriteFailed(int err, const std::string& path);

    Runtime& rt_;
    PrintRoutes routes_;
    std::string home_;
    std::string name_ = "1";
    Kind kind_ = Kind::Closed;
    platform::OutputFile file_;  // a file, or a command's spool
    std::string command_;
    bool utf8_ = false;       // a command gets UTF-8, files and ports the OEM code page
    bool hadOutput_ = false;  // a spool or document without output is not sent
    bool cancelled_ = false;  // Ignore in the port box: further output is dropped
    bool topPending_ = true, leftPending_ = true;

    // The page printer: the page's cells, drawn when the page ends.
    platform::PdfDocument pdf_;
    platform::PageGeometry geometry_;
    int pageLines_ = 0, pageColumns_ = 0, pageTop_ = 0, pageLeft_ = 0;
    std::vector<std::string> page_;
    bool pageHasOutput_ = false;

    platform::OutputFile textFile_;  // TO FILE of a report or labels
    platform::OutputFile alternate_;

    bool targetPending_ = false;
    int targetLine_ = 0, targetColumn_ = 0;
};

// The channel of the runtime's host.
Printer& PrinterOf(Runtime& rt);

// SET PRINT ON/OFF (print echo) and SET DEVICE TO PRINTER/SCREEN.
void SetPrintEcho(Runtime& rt, bool on);
void SetDevice(Runtime& rt, bool on);

// The output hooks of the console's routing, and the channel's statements:
// EJECT, SET ALTERNATE TO, CLOSE ALTERNATE, closing the printer and SET
// PRINTER TO.
void InstallOutputHooks(OutputHooks& hooks);
void RegisterPrinterStatements(StatementTable& table);

}  // namespace vel::output

// The runtime host: everything of velrun above and below the interpreter. It
// owns the window system, the main window record and the console state, runs
// the start sequence, answers the interpreter's Host requests and ends the
// runtime in order.
//
// States: constructed -> started (main window and console exist) -> running
// the program -> ending (EndRuntime in progress; a second EndRuntime only
// unwinds) -> ended.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "data/file_slots.h"
#include "data/memo_file.h"
#include "data/work_areas.h"
#include "exec/host_services.h"
#include "host/browse_window.h"
#include "host/config.h"
#include "host/console.h"
#include "host/main_window.h"
#include "host/menus.h"
#include "host/text_windows.h"
#include "output/printer.h"
#include "platform/message_box.h"
#include "platform/window_system.h"
#include "screens/get_read.h"

namespace vel {

struct Runtime;

// Serves the runtime as its Host and its ConsoleService from construction to
// destruction (it sets rt.host and rt.console and resets them at the end).
class RuntimeHost : public Host, public ConsoleService, public screens::GetScreen {
  public:
    RuntimeHost(Runtime& rt, platform::Backend* backend);
    ~RuntimeHost() override;
    RuntimeHost(const RuntimeHost&) = delete;
    RuntimeHost& operator=(const RuntimeHost&) = delete;

    // The start sequence up to the program run; false when the main window
    // cannot be made.
    bool Start();
    // Start, choose the overlay from the command line and run it; returns the
    // exit status.
    int Run(std::string_view commandLine);
    // Start and bind the overlay into a copy of the runtime instead of
    // running it: 0 when the copy was written, else 1.
    int Bind(std::string_view overlay);

    // Host.
    void ConsoleWrite(std::string_view text) override;
    void OutputText(std::string_view text) override;
    void Beep() override;
    int WaitKey() override;
    int MessageBox(BoxKind kind, std::string_view text, std::string_view title = {}) override;
    int ChoiceBox(std::string_view title, std::string_view text, BoxIconKind icon,
                  BoxButtons buttons) override;
    int RunCommand(std::string_view commandLine) override;
    [[noreturn]] void EndRuntime(const char* reason, int exitStatus) override;
    bool SetSpecial(int option, int16_t mod1, int16_t mod2, int16_t mod3) override;
    uint32_t ConsoleWindow() const override;
    std::string WindowTitle(uint32_t window) const override;
    void SetEndHook(EndStep step, EndHook hook) override { endHooks_[size_t(step)] = hook; }
    // Takes one key from the keyboard messages without waiting; 0 when none.
    // Other messages met on the way are dispatched.
    int ReadKey() override;
    OutputHooks& Output() override { return output; }
    void ShowProgress(std::string_view title, long current, long total) override;
    void BeginPageDialog() override;
    bool EndPageDialog() override;

    // ConsoleService, on the current console of the console state.
    const Attributes& Colours() const override { return console.attr; }
    void Write(std::string_view text, uint8_t attr) override;
    void WriteAt(int row, int col, std::string_view text, uint8_t attr) override;
    void SetCursor(int row, int col) override;
    ScreenPosition Cursor() const override;
    void SetAt(int row, int col) override;
    ScreenPosition At() const override { return {console.atRow, console.atCol}; }
    int VisibleRows() const override;
    void Clear(uint8_t attr) override;
    void ClearToEndOfLine(int row, int col) override;
    void ClearRegion(int top, int left, int bottom, int right) override;
    void DrawCentered(std::string_view text, int row, int left, int right, int font) override;
    PixelArea Pixels() const override;
    bool TakePixelPosition(int& y, int& x) override;
    void DrawImage(int kind, int y, int x, std::shared_ptr<const platform::Image> image,
                   uintptr_t owner) override;
    void RemoveImages(uintptr_t owner) override;
    int ShowPicture(const void* picture) override;
    bool PictureWindow(const void* picture, bool viewOnly, void* result) override;
    void DrawLine(int y1, int x1, int y2, int x2) override;
    void ClipboardText(std::string_view text) override;

    // GetScreen: what READ asks of the console.
    int WaitEvent(int& kind) override;
    int LastKey() const override { return lastKey; }
    void SetLastKey(int code) override { lastKey = code; }
    bool InsertMode() const override { return console.insertMode; }
    void SetInsertMode(bool on) override;
    int Columns() const override;
    platform::WindowSystem* Windows() override { return &ws; }

    // The event wait: returns the key code of a key event (kind 1), else 0,
    // and leaves the kind in eventKind (0 when a polling wait found nothing).
    // Events other than keys end the wait as the event mask allows.
    int WaitForEvent(bool blocking);
    // A key bound to a procedure (F1..F10 by ON KEY, Esc by ON ESCAPE) runs
    // it, with the cursor put back afterwards; true then: the key is taken.
    bool RunKeyProcedure(int code);
    // Edits a blank one-line field at the cursor, as wide as the rest of the
    // row, in the say attribute; the key that ends it becomes the last key.
    std::string ReadLine();

    // The message line (SET MESSAGE): shows a text where the message row
    // says (-1 the title, -2 the last visible row, else that row), and
    // restores what it covered.
    void ShowMessage(std::string_view text, uint8_t attr);
    void ClearMessage();

    // Makes the main console current again with the standard attribute.
    void ResetConsole();
    void RunEndHook(EndStep step);
    void CloseWorkAreas();

    Runtime& rt;
    platform::WindowSystem ws;
    MainWindow mw;
    ClassNames classes;
    ConsoleState console;
    Console mainConsole;
    TextWindows windows{*this};
    BrowseWindow browse{*this};
    MenuState menus;
    StartupSettings settings;
    OutputHooks output;
    std::string title;
    // The progress dialog as ShowProgress keeps it (drawn by the back end's
    // frames once the console draws dialogs; headless echoes it).
    struct Progress {
        bool open = false;
        std::string title;
        long current = 0, total = 0;
    } progress;
    // The page printer's dialog while a page is sent (BeginPageDialog).
    std::unique_ptr<platform::ModelessBox> pageDialog;
    std::string runtimeDirectory;  // with a trailing slash
    std::string startDirectory;    // with a trailing slash
    int dosVersion = 0;
    int fileHandles = 0;
    // The file slot table of every data file, as many slots as file handles
    // were reserved (FILES); made by the start sequence.
    std::unique_ptr<data::FileSlots> fileSlots;
    // The open memo files of the tables, over those slots (declared after
    // them, so it closes its files first).
    std::unique_ptr<data::MemoFiles> memoFiles;
    // The work areas over both, the runtime's data engine (declared after
    // them: its tables close first).
    std::unique_ptr<data::WorkAreas> workAreas;
    // The GET list and its string area (PICTBUF), made with the runtime's initialisation.
    std::unique_ptr<screens::GetList> gets;
    // The printer channel, with the destinations config.dat gives it.
    std::unique_ptr<output::Printer> printer;
    int keystrokes = 0;
    int lastKey = 0;
    int eventKind = 0;

    // The mouse as the event filter saw it: the last click (MROW, MCOL) in
    // the client pixels and cells of the console it fell on, and whether a
    // button pressed in one of the runtime's windows is still down.
    struct Mouse {
        int x = 0, y = 0;
        int row = 0, col = 0;
        bool down = false;
        bool trapped = false;  // TRAPCURSOR: a terminal cannot confine the pointer
    } mouse;
    // Keeps what a mouse message tells; every message the event wait or
    // ReadKey takes passes here.
    void NoteMouse(const platform::Msg& m);
    void NoteWindowMoved(platform::Hwnd h);
    // A left click in the client area of a console window of the runtime
    // other than the current one.
    bool ClickInOtherWindow(const platform::Msg& m);
    // Waits for a key until the clock's second has changed `changes` times;
    // 0 when none came. The key is not delivered as an event (no LASTKEY).
    int ReadKeyWithin(int changes);
    // The scrolling banners advance one step on every console; true when
    // there is any.
    bool AdvanceBanners();

    // The runtime initialisation of the start sequence; a second call only
    // repeats the text ring, the console state, the DOS version and the start
    // directory.
    void InitialiseRuntime();
    // Reads config.dat into the settings, once: from the current directory,
    // the runtime's directory, the start directory or the root, whichever
    // has it first. Unknown keywords and values out of range are shown in
    // message boxes and skipped.
    void ReadConfig();

  private:
    void ReserveFiles();
    // Finds the station (platform/lock.h) and switches network operation on.
    void StartNetwork();
    // The settings that take effect with the runtime initialisation.
    void ApplySettings();

    std::array<EndHook, size_t(EndStep::Count)> endHooks_{};
    bool initialised_ = false;
    bool configRead_ = false;
    bool ending_ = false;
};

// The messages of the file-handle reservation (empty when there is none): a
// count above 20 needs DOS 3.30 and must stay below 100; fewer handles
// granted than asked for is reported too.
std::string FileCountMessage(int dosVersion, int files);
std::string HandleShortageMessage(int granted, int wanted);

// Fills the statement and function tables from every subsystem of velrun.
void RegisterSubsystems(Runtime& rt);

}  // namespace vel

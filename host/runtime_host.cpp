/*
 * Holds the state of one running program, from creating the window to closing everything down. Run
 * and Bind call Start, which measures the font, reads the configuration, opens the main window and
 * sets up files and network. After that, messages reach programs through WaitForEvent and ReadKey,
 * which note the mouse, run key procedures and pass on what they do not use. EndRuntime closes
 * things in a fixed order and leaves by throwing RuntimeEnd, which Run and Bind turn into the exit
 * status. The runtime holds plain pointers to objects this host owns, so they are replaced before
 * those objects go.
 */
#include "host/runtime_host.h"

#include <fmt/format.h>

#include <cassert>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "data/bulk_statements.h"
#include "data/file_statements.h"
#include "data/text_statements.h"
#include "exec/errors.h"
#include "exec/loader.h"
#include "exec/procedures.h"
#include "exec/runtime.h"
#include "exec/statements.h"
#include "functions/functions.h"
#include "host/banners.h"
#include "host/console.h"
#include "host/keys.h"
#include "host/line_editor.h"
#include "host/menus.h"
#include "host/queries.h"
#include "lang/collate.h"
#include "output/output.h"
#include "output/printer.h"
#include "platform/backend.h"
#include "platform/codepage.h"
#include "platform/fs.h"
#include "platform/message_box.h"
#include "platform/system.h"
#include "resources/rcdata.h"
#include "screens/browse.h"
#include "screens/memo_editor.h"
#include "screens/record_editor.h"
#include "screens/screens.h"
#include "services/binding.h"
#include "services/charts.h"
#include "services/dde.h"
#include "services/file_dialog.h"
#include "services/pictures.h"
#include "services/sound.h"

namespace vel {

using namespace platform;

namespace {

// Texts are CP1252 bytes, as everywhere inside the runtime.
constexpr const char* kTitleUnbound = "Velmar Executive";
constexpr const char* kErrorTitle = "!!! Fehler !!!";
constexpr const char* kConfirmTitle = "!!! Bitte best\xE4tigen !!!";
constexpr const char* kFilesTitle = "Speicherbereich f\xFCr Dateien nicht reservierbar";

// The window colours: black text on a white background.
constexpr Rgb kWindowText{0, 0, 0};
constexpr Rgb kWindowBackground{255, 255, 255};

// Pixels of banner movement: one per step while the wait is idle.
constexpr int kBannerStepMs = 15;

}  // namespace

RuntimeHost::RuntimeHost(Runtime& runtime, Backend* backend) : rt(runtime), ws(backend) {
    console.ws = &ws;
    // From here on the runtime reaches this object through plain pointers, and console.ws points
    // to a member, so the host must stay at its address.
    rt.host = this;
    rt.console = this;
    printer = std::make_unique<output::Printer>(rt);
    rt.printer = printer.get();
    output::InstallOutputHooks(output);
    // The hook looks at r.printer when it runs, not now, because the destructor may have cleared
    // the pointer by then.
    SetEndHook(EndStep::ClosePrinter, [](Runtime& r) {
        if (r.printer) r.printer->Shutdown();
    });
}

RuntimeHost::~RuntimeHost() {
    if (rt.data == workAreas.get()) rt.data = &rt.noTables;
    if (rt.host == this) rt.host = nullptr;
    if (rt.console == this) rt.console = &rt.noConsole;
    if (rt.fileSlots == fileSlots.get()) rt.fileSlots = nullptr;
    if (rt.gets == gets.get()) rt.gets = nullptr;
    if (rt.printer == printer.get()) rt.printer = nullptr;
}

// --- The start sequence ----------------------------------------------------------

bool RuntimeHost::Start() {
    // The bound overlay name becomes the application name and the title.
    if (std::string bound = BoundOverlayName(); !bound.empty()) {
        std::string name = platform::BaseName(bound);
        // A name longer than the buffer is cut off, while the title keeps it whole.
        std::snprintf(mw.applicationName, sizeof mw.applicationName, "%s", name.c_str());
        title = name;
    } else {
        title = kTitleUnbound;
    }
    ws.SetQueueSize(48);
    classes = MakeClassNames(InstanceHandle());

    FontMetrics font = ws.DisplayFont();
    mw.cellWidth = font.averageWidth;
    // The first cell height comes from the font; ComputeGeometry may change it, so the value to
    // use is the one copied back below. The cell width stays as measured.
    mw.cellHeight = font.height + font.externalLeading + 1;
    Geometry g = ComputeGeometry(ws.Metrics(), ws.ScreenWidth(), ws.ScreenHeight(), mw.cellWidth,
                                 mw.cellHeight);
    mw.cellHeight = g.cellHeight;
    mw.rows = g.rows;
    mw.columns = g.columns;

    // The configuration comes before the window: it gives its style, place
    // and colours. The runtime's directory is where config.dat is looked for.
    runtimeDirectory = ExecutableDirectory();
    ReadConfig();
    services::SetConfiguredSound(settings.soundFile, settings.noMusic);
    platform::SetDrives(settings.drives);

    uint32_t style = MainWindowStyle(settings.windowStyle);
    // A configured window position wins; without one the window sits at the top left in the
    // computed size.
    Rect place = ConfiguredWindowRect(settings.windowBegin, mw.cellWidth, mw.cellHeight)
                     .value_or(Rect{0, 0, g.windowWidth, g.windowHeight});

    // Classes of the other windows get their procedures from their subsystems.
    const WindowClass kClasses[] = {
        {classes.main, VELRUNWNDPROC, cs::OwnDC | cs::DblClks, 20, 0xF0, "BeeIcon", "arrow"},
        {classes.memo, DefWindowProc, 0, 20, 0xF0, "BeeIcon", "arrow"},
        {classes.pict, DefWindowProc, cs::ClassDC, 20, 0xF0, "BeeIcon", "arrow"},
        {classes.dde, DefWindowProc, 0, 20, 0xF0, "BeeIcon", ""},
        {classes.background, BGWNDPROC, 0, 20, 0x00, "BeeIcon", ""},
    };
    // The main window below needs its class, so a failed registration ends the start and Run or
    // Bind reports it.
    for (const WindowClass& c : kClasses)
        if (!ws.RegisterClass(c)) return false;

    // The attributes come with the main window.
    console.colour = ws.ColourDisplay();
    console.attr = DeriveAttributes(kWindowText, kWindowBackground, console.colour);
    // A negative value means that nothing was configured; 0 is an attribute like the others.
    if (settings.erase >= 0)
        console.attr.standard = console.attr.say = console.attr.defaults =
            DisplayAttribute(console, settings.erase);
    if (settings.getColour >= 0) console.attr.get = DisplayAttribute(console, settings.getColour);
    // This copy is what SET COLOR TO without a colour returns to, so it is taken after the
    // configuration has had its say.
    console.savedStandard = console.attr.standard;
    console.currentAttribute = console.attr.standard;
    console.oemFont = menus.oemSwitch = settings.ibmFont;
    rt.sets.Set(setopt::StandardColor, console.attr.standard);

    CreateParams p;
    p.className = classes.main;
    p.title = title;
    p.style = style;
    p.rect = place;
    p.menuBar = true;  // the menu bar row is there before a program fills it
    p.context = this;
    Hwnd h = ws.CreateWindow(p);
    if (!h) return false;
    // At the start the main window is also the console window.
    mw.main = mw.console = h;
    // The application name is the service's name on the bus.
    services::StartDde(rt, mw.applicationName);

    mainConsole = CreateConsole(mw.rows + 1, mw.columns, 0, 0, mw.cellHeight, mw.cellWidth,
                                console.attr.standard);
    // The console was built without a window and gets its handle here. It has to have it before
    // ResetConsole, which makes the main console current only if its window exists.
    mainConsole.window = h;
    console.current = &mainConsole;
    ws.ShowWindow(h, Show::Normal);
    Rect client = ws.ClientRect(h);
    // The rows and columns above were computed in advance; now the console is fitted to the client
    // area the shown window really has.
    SizeConsole(mainConsole, client.width, client.height);
    ws.SetFocus(h);

    Msg m;
    // Messages are pumped until the window has reported its creation; a quit message ends the loop
    // as well.
    while (!mw.firstCreated && ws.GetMessage(m)) {
        ws.TranslateMessage(m);
        ws.DispatchMessage(m);
    }
    // What is still queued is handled too, so the runtime is initialised with an empty queue.
    while (ws.PeekMessage(m, true, false)) {
        ws.TranslateMessage(m);
        ws.DispatchMessage(m);
    }

    InitialiseRuntime();
    return true;
}

// The part up to the initialised_ test runs at each call, the part after it once per host.
void RuntimeHost::InitialiseRuntime() {
    if (!rt.ring.Allocated()) rt.ring.Allocate();
    ResetConsole();
    dosVersion = kDosVersion;
    // The start directory is needed later: system files are looked for there, and EndRuntime
    // returns to it. Without it the start fails with error 84.
    if (!CurrentDirectory(startDirectory)) RaiseError(rt, 84);
    rt.startDirectory = startDirectory;
    SetSystemFileDirectories(runtimeDirectory, startDirectory);
    printer->SetHomeDirectory(startDirectory);
    // The rest runs once: the configuration, the file handles, the network.
    if (initialised_) return;
    initialised_ = true;
    // The order matters: ApplySettings and ReserveFiles use what was read, and StartNetwork needs
    // the file slots and work areas that ReserveFiles creates. After Start has read the file, this
    // call returns at once.
    ReadConfig();
    ApplySettings();
    ReserveFiles();
    StartNetwork();
}

void RuntimeHost::StartNetwork() {
    rt.network = platform::DetectStation();
    // Station number 0 means no network: locking stays as it is and there is nothing to release at
    // the end.
    if (rt.network.number == 0) return;
    if (rt.network.shareDirectory.empty()) rt.network.shareDirectory = startDirectory + "/";
    // Station 7 shows as 007; a number with more than three digits is not cut.
    rt.status.station = fmt::format("{:03}", rt.network.number);
    rt.status.userName = rt.network.userName;
    rt.sets.Set(setopt::Autolock, 1);
    fileSlots->SetNetwork(true);
    workAreas->Sorting().station = rt.network.number;
    // Set only after a station was found, so EndRuntime does not release one that was not taken.
    // Locks held as semaphores go before the station itself.
    SetEndHook(EndStep::ReleaseNetwork, [](Runtime& r) {
        r.semaphores.ReleaseAll();
        platform::ReleaseStation(r.network);
    });
}

void RuntimeHost::ReadConfig() {
    if (configRead_) return;
    // Marked before the file is looked for, so a missing or unreadable file is not tried again by
    // the second call.
    configRead_ = true;
    // Before the runtime initialisation the start directory is the current one.
    std::string start = startDirectory;
    // If the current directory cannot be found out either, the search goes on with an empty start
    // directory instead of failing.
    if (start.empty() && !CurrentDirectory(start)) start.clear();
    SetSystemFileDirectories(runtimeDirectory, start);
    std::string path = FindSystemFile("config.dat");
    // Without a file the settings keep the values they already have.
    if (path.empty()) return;
    // Binary mode hands the bytes over unchanged, without translating line ends.
    std::ifstream in(path, std::ios::binary);
    if (!in) return;
    ReadConfigText(in, RcData("CONFIGDAT"), settings, [this](const ConfigMessage& m) {
        // OK goes on with the next line, Cancel leaves the rest of the file unread.
        if (m.kind == ConfigMessageKind::UnknownKeyword)
            return MessageBox(BoxKind::Confirm, m.text) == 1;
        // Other messages are shown and reading goes on; only an unknown keyword leaves the user a
        // choice.
        MessageBox(BoxKind::Error, m.text);
        return true;
    });
}

// PICTBUF, CONFIRM and CONSTANTS wait in the settings for their subsystems.
void RuntimeHost::ApplySettings() {
    rt.decimals = int16_t(settings.decimals);
    rt.libraryMap = settings.libraryMap;
    printer->Configure({{settings.lpt1, settings.lpt2, settings.lpt3}, settings.printPdf});
    // No variable exists yet: the area is made again in the configured sizes.
    if (rt.vars.Count() == 0) rt.vars.Allocate(settings.memVariables, settings.memSize);
    // The list is created once and keeps its address, as rt.gets points to it without owning it.
    if (!gets) {
        gets = std::make_unique<screens::GetList>(settings.pictureBuffer, settings.confirm != 0);
        gets->screen = this;
        gets->browse = &browse;
        rt.gets = gets.get();
    }
}

std::string FileCountMessage(int dosVersion, int files) {
    // An empty text means the number is accepted. Up to kDefaultFiles needs no check; more needs
    // version 330 and must stay below 100, so with 330 a wish for 99 passes and 100 does not, and
    // with 320 neither does.
    if (files <= kDefaultFiles || (dosVersion >= 330 && files < 100)) return {};
    return fmt::format("Ung\xFCltige DOS-Version {}, oder {} ist zu gro\xDF.", dosVersion, files);
}

std::string HandleShortageMessage(int granted, int wanted) {
    // Getting more handles than wanted is no shortage, so the text stays empty.
    if (granted >= wanted) return {};
    return fmt::format("Nur {} Handles vorhanden, {} nicht verf\xFCgbar.", granted, wanted);
}

void RuntimeHost::ReserveFiles() {
    int files = settings.files;
    if (std::string text = FileCountMessage(dosVersion, files); !text.empty()) {
        MessageBox(BoxKind::Plain, text, kFilesTitle);
        // After the message the start goes on with the default number instead of the one refused.
        files = kDefaultFiles;
    }
    int granted = ReserveFileHandles(files);
    if (std::string text = HandleShortageMessage(granted, files); !text.empty())
        MessageBox(BoxKind::Plain, text, kFilesTitle);
    // The table gets no more slots than were asked for, even if more handles were granted.
    fileHandles = std::min(granted, files);
    // The runtime is pointed away from the old work areas before they are freed, so nothing
    // follows a dangling pointer in between.
    rt.data = &rt.noTables;
    rt.scope.Changed();
    // Taken down in the reverse order of use: work areas refer to memo files and slots, memo files
    // to the slots. The new objects are built the other way round.
    workAreas.reset();
    memoFiles.reset();
    fileSlots = std::make_unique<data::FileSlots>(fileHandles);
    fileSlots->SetTabSize(settings.tabSize);
    fileSlots->FollowRetries(&rt.status.retryCount);
    rt.fileSlots = fileSlots.get();
    memoFiles = std::make_unique<data::MemoFiles>(*fileSlots);
    workAreas = std::make_unique<data::WorkAreas>(*fileSlots, memoFiles.get());
    // The runtime sees the new work areas only once they are complete.
    rt.data = workAreas.get();
}

namespace {

// The overlay file's base name without directory and extension, upper case.
std::string StartupCaption(std::string_view path) {
    std::string name = platform::BaseName(std::string(path));
    // A dot in first place does not start an extension, so a name such as .VLO is kept: menu.vlo
    // gives MENU, .vlo gives .VLO.
    if (size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.resize(dot);
    // The cast keeps letters above 127, such as umlauts, from arriving as negative numbers where
    // char is signed.
    for (char& c : name) c = char(UpperAnsi(uint8_t(c)));
    return name;
}

}  // namespace

// The usual way out is an exception: EndRuntime throws RuntimeEnd, from the end of the try block
// or from deep inside the program, and its status becomes the return value. Only a failed start
// returns directly.
int RuntimeHost::Run(std::string_view commandLine) {
    int status = 0;
    try {
        if (!Start()) {
            std::fputs("velrun: the main window cannot be created\n", stderr);
            return 1;
        }
        std::string name = ChooseOverlayName(rt, commandLine);
        // Neither bound nor named: the file dialog asks.
        if (name.empty()) {
            // A result of 0 means that the user cancelled; EndRuntime then throws, so the lines
            // below have a name to work with.
            if (services::ChooseOverlayFile(ws, mw.console, name, services::kStartCaption, 0) == 0)
                EndRuntime("Abbruch durch Benutzer", 1);
            name = CompleteFileName(rt, name, ".VLO");
            rt.programName = platform::BaseName(name);
        }
        SetWindowTitle(*this, StartupCaption(name));
        RunOverlay(rt, name);
        EndRuntime("Normales Beenden", 0);
    } catch (const RuntimeEnd& end) {
        status = end.exitStatus;
    } catch (const Recovery&) {
        // An error raised before the top-level loop had a recovery point.
        status = 1;
    }
    // Reached after normal ends and errors alike, so the last state of the screen, with the
    // closing message, is still put out.
    ws.Present(true);
    return status;
}

int RuntimeHost::Bind(std::string_view overlay) {
    // Failure is assumed until a binding has succeeded.
    int status = 1;
    try {
        if (!Start()) {
            std::fputs("velrun: the main window cannot be created\n", stderr);
            return 1;
        }
        // Without a name the file dialog asks for it.
        auto choose = [this](std::string& name, std::string_view caption, int options) {
            return services::ChooseOverlayFile(ws, mw.console, name, caption, options);
        };
        if (overlay.empty() ? services::BindOverlay(rt, choose)
                            : services::BindOverlayFile(rt, std::string(overlay)))
            status = 0;
        // Without a reason EndRuntime writes no closing line. It throws, so the status leaves
        // through the handler below.
        EndRuntime(nullptr, status);
    } catch (const RuntimeEnd& end) {
        status = end.exitStatus;
    } catch (const Recovery&) {
        status = 1;
    }
    ws.Present(true);
    return status;
}

// --- Ending ------------------------------------------------------------------

void RuntimeHost::RunEndHook(EndStep step) {
    // A step without a hook is passed over, so a subsystem that was not started needs no special
    // case in EndRuntime.
    if (EndHook hook = endHooks_[size_t(step)]) hook(rt);
}

// The tables are written back and their headers updated; an error on the
// way down cannot be answered any more.
void RuntimeHost::CloseWorkAreas() {
    if (!workAreas) return;
    for (int i = 0; i < data::kAreaCount; ++i) {
        // Each area has its own try block: an error in one must not keep the others from being
        // written and closed.
        try {
            workAreas->Close(rt, i);
        } catch (const RaisedError&) {
        } catch (const Recovery&) {
        }
    }
}

void RuntimeHost::ResetConsole() {
    // If the main window is already gone, the current console is left as it was. A pixel position
    // still waiting is dropped in either case.
    if (mainConsole.window && ws.IsWindow(mainConsole.window)) console.current = &mainConsole;
    console.pixelPending = false;
    ConsoleSetAttribute(console, console.attr.standard);
}

// Does not return: each way out is a throw. It may be called from any depth, and the calls above
// it unwind.
void RuntimeHost::EndRuntime(const char* reason, int exitStatus) {
    // A second call while the steps are running, for instance on a quit message, must not start
    // them again; it just ends with its own status.
    if (ending_) throw RuntimeEnd{exitStatus};
    ending_ = true;
    try {
        ws.Present();
        RunEndHook(EndStep::ReleaseNetwork);
        RunEndHook(EndStep::CloseFiles);
        // CloseWorkAreas deals with its own errors, so a table that cannot be closed does not stop
        // the steps below.
        CloseWorkAreas();
        windows.ReleaseAll();
        // The current console may have been one of the text windows just released, so the main
        // console takes over before the later steps write.
        ResetConsole();
        RunEndHook(EndStep::StopSound);
        ReleaseAllMenus(*this);
        RunEndHook(EndStep::RemoveMenus);
        RunEndHook(EndStep::EndDde);
        RunEndHook(EndStep::CloseMemos);
        if (reason && console.current) {
            // The reason goes on the last row but one: with 25 visible rows that is row 23. A very
            // low window uses row 0.
            int row = std::max(mainConsole.visibleRows - 2, 0);
            ConsoleWriteAt(console, row, 0, reason, console.attr.standard);
        }
        RunEndHook(EndStep::ClosePrinter);
        if (!startDirectory.empty()) SetCurrentDirectory(startDirectory);
    } catch (const RuntimeEnd&) {
        // A nested end passes through with its status; the handler below would turn it into 255.
        throw;
    } catch (...) {
        // A step failed while the runtime was going down.
        vel::ConsoleWrite(console, "\nSystemfehler, vELMAR wird beendet");
        try {
            ending_ = false;
            // Holds the message on the screen until a key comes. Whatever goes wrong during this
            // wait is dropped, and the status is 255.
            WaitKey();
        } catch (...) {
        }
        throw RuntimeEnd{255};
    }
    throw RuntimeEnd{exitStatus};
}

// --- Host requests ---------------------------------------------------------------

void RuntimeHost::ConsoleWrite(std::string_view text) {
    ConsoleSetAttribute(console, console.attr.say);
    vel::ConsoleWrite(console, text);
}

void RuntimeHost::OutputText(std::string_view text) {
    vel::OutputText(rt, text, console.attr.say);
}

// --- The console service ----------------------------------------------------------

void RuntimeHost::Write(std::string_view text, uint8_t attr) {
    ConsoleSetAttribute(console, attr);
    vel::ConsoleWrite(console, text);
}

void RuntimeHost::WriteAt(int row, int col, std::string_view text, uint8_t attr) {
    ConsoleWriteAt(console, row, col, text, attr);
}

void RuntimeHost::SetCursor(int row, int col) {
    ConsoleSetCursor(console, row, col);
}

ScreenPosition RuntimeHost::Cursor() const {
    return ConsoleGetCursor(console);
}

void RuntimeHost::SetAt(int row, int col) {
    // This only records the position, in 16 bits; the cursor does not move.
    console.atRow = int16_t(row);
    console.atCol = int16_t(col);
}

int RuntimeHost::VisibleRows() const {
    return console.current ? console.current->visibleRows : 0;
}

void RuntimeHost::Clear(uint8_t attr) {
    ConsoleClear(console, attr);
}

void RuntimeHost::ClearToEndOfLine(int row, int col) {
    ConsoleClearToEndOfLine(console, row, col);
}

void RuntimeHost::ClearRegion(int top, int left, int bottom, int right) {
    ConsoleClearRegion(console, top, left, bottom, right);
}

void RuntimeHost::DrawCentered(std::string_view text, int row, int left, int right, int font) {
    ConsoleDrawCentered(console, text, row, left, right, font, console.attr.say);
}

ConsoleService::PixelArea RuntimeHost::Pixels() const {
    PixelArea a;
    if (!console.current) return a;
    const Console& c = *console.current;
    // If the window is gone, width and height keep their defaults while the cell sizes are still
    // filled in.
    if (ws.IsWindow(c.window)) {
        Rect client = ws.ClientRect(c.window);
        a.width = client.width;
        a.height = client.height;
    }
    a.charWidth = c.charWidth;
    a.lineHeight = c.lineHeight;
    a.colour = console.colour;
    return a;
}

bool RuntimeHost::TakePixelPosition(int& y, int& x) {
    // The position is good for one use: taking it clears the flag. When none is waiting, y and x
    // are left untouched.
    if (!console.pixelPending) return false;
    console.pixelPending = false;
    y = console.pixelY;
    x = console.pixelX;
    return true;
}

void RuntimeHost::DrawImage(int kind, int y, int x, std::shared_ptr<const platform::Image> image,
                            uintptr_t owner) {
    // Anything that is not a chart is stored as a picture. The owner is the key by which
    // RemoveImages finds the image again.
    ConsoleAddImage(console, kind == DisplayItem::Chart ? DisplayItem::Chart : DisplayItem::Picture,
                    y, x, std::move(image), owner);
}

void RuntimeHost::RemoveImages(uintptr_t owner) {
    // An owner may have drawn on several consoles, so the main console and each open text window
    // are searched, not just the current one.
    ConsoleRemoveImages(mainConsole, owner);
    for (int i = 0; i < kTextWindowSlots; ++i)
        if (Console* c = windows.ConsoleOf(windows.Slot(i).window)) ConsoleRemoveImages(*c, owner);
    ws.Invalidate();
}

int RuntimeHost::ShowPicture(const void* picture) {
    // The cast is unchecked: callers have to pass a PictureObject or null. Null and an empty
    // picture take up no rows.
    const auto* p = static_cast<const PictureObject*>(picture);
    if (!p || p->empty()) return 0;
    services::ShowPicture(rt, p);
    int cell = console.current ? std::max<int>(console.current->lineHeight, 1) : 16;
    int height = PictureWord(*p, pict::Height);
    // The result is the number of text rows covered, rounded up: 100 pixels in rows of 16 give 7.
    return (height + cell - 1) / cell;
}

bool RuntimeHost::PictureWindow(const void* picture, bool viewOnly, void* result) {
    // The result is written through a reference, so it must point to an existing PictureObject.
    return services::ShowPictureWindow(rt, ws, static_cast<const PictureObject*>(picture), viewOnly,
                                       *static_cast<PictureObject*>(result));
}

void RuntimeHost::DrawLine(int y1, int x1, int y2, int x2) {
    ConsoleDrawLine(console, y1, x1, y2, x2, console.attr.say);
}

void RuntimeHost::ClipboardText(std::string_view text) {
    // The runtime's texts are CP1252 bytes and the clipboard wants UTF-8, so an umlaut grows from
    // one byte to two. Without a back end nothing is copied.
    if (platform::Backend* b = ws.GetBackend())
        b->SetClipboardText(platform::ToUtf8(text, platform::CodePage::Ansi1252));
}

void RuntimeHost::Beep() {
    ws.Beep();
}

bool RuntimeHost::RunKeyProcedure(int code) {
    // The ten codes from key::F1 on give slots 0 to 9 and Esc gives 11. Other keys give -1 and are
    // left to the caller.
    int slot = code >= key::F1 && code < key::F1 + 10 ? code - key::F1
               : code == key::Escape                  ? 11
                                                      : -1;
    if (slot < 0 || !rt.program || !rt.keyProcedures[slot]) return false;
    // Console, cursor and stack depth are noted because the procedure is free to change them.
    Console* was = console.current;
    ScreenPosition at = Cursor();
    int depth = rt.stack.Depth();
    CallUserFunction(rt, int16_t(rt.keyProcedures[slot]), 0);
    // Restoring the depth drops the function's result, so the statement that was waiting finds its
    // own values on top.
    rt.stack.Restore(depth);
    // If the procedure has switched consoles, the old position would belong to another window and
    // is not restored.
    if (console.current == was) SetCursor(at.row, at.col);
    // True means the key is used up; the reading loops then go on to the next message.
    return true;
}

int RuntimeHost::WaitEvent(int& kind) {
    int code = WaitForEvent(true);
    // Read after the wait, which sets it. For events other than keys the code returned is 0.
    kind = eventKind;
    return code;
}

void RuntimeHost::SetInsertMode(bool on) {
    if (console.insertMode == on) return;
    console.insertMode = on;
    ws.Invalidate();  // the caret changes its shape
}

int RuntimeHost::Columns() const {
    return console.current ? console.current->visibleColumns : 0;
}

std::string RuntimeHost::ReadLine() {
    if (!console.current) return {};
    Console& c = *console.current;
    int row = c.cursorRow, col = c.cursorColumn;
    // The field ends one cell before the right edge: with 80 columns and a start in column 10, 69
    // characters fit.
    LineEditor editor("", c.visibleColumns - col - 1);
    editor.SetInsert(console.insertMode);
    for (;;) {
        // The text is written again from its start after each key, so an insertion or deletion in
        // the middle needs no case of its own.
        ConsoleWriteAt(console, row, col, editor.text(), console.attr.say);
        ConsoleSetCursor(console, row, col + editor.cursor());
        // WaitKey handles other messages meanwhile, so banners move and windows work during input.
        int code = WaitKey();
        LineEditor::Outcome outcome = editor.Key(code);
        // The insert key works inside the editor; copying the mode back makes it last beyond this
        // line and changes the caret.
        SetInsertMode(editor.insert());
        if (outcome == LineEditor::Outcome::Done) break;
    }
    ConsoleSetCursor(console, row, col + int(editor.Trimmed().size()));
    return editor.Trimmed();
}

// Returns the key code for a key and 0 for other events, with eventKind telling them apart. Keys
// come first, then browse scrolling, clicks in other windows and the remaining events; a message
// that fits none goes to its window and the loop continues.
int RuntimeHost::WaitForEvent(bool blocking) {
    // Cleared first, so a call that finds nothing leaves 0 instead of the last event.
    eventKind = 0;
    for (;;) {
        Msg m;
        if (!blocking) {
            // Without blocking, an empty queue ends the call, and the banners move one step on
            // each such visit.
            if (!ws.PeekMessage(m, true)) {
                AdvanceBanners();
                return 0;
            }
            if (m.message == wm::Quit) EndRuntime("Velmar beenden", int(m.wParam));
        } else {
            // While nothing comes the banners move on.
            while (AdvanceBanners() && !ws.WaitMessageUntil(ws.NowMs() + kBannerStepMs)) {
            }
            if (!ws.GetMessage(m)) EndRuntime("Velmar beenden", int(m.wParam));
        }
        // Noted before the event tests, so a program that is told of a click finds its position
        // already there.
        NoteMouse(m);
        if (IsKeyboardMessage(m.message)) {
            if (int code = ReadKeyMessage(ws, m)) {
                // A key taken by a procedure is neither counted nor stored as the last key, and
                // the wait goes on.
                if (RunKeyProcedure(code)) continue;
                eventKind = event::Key;
                ++keystrokes;
                lastKey = code;
                return code;
            }
            // Keyboard messages that yield no code end here; ReadKeyMessage has dealt with them
            // and they are not dispatched a second time.
            continue;
        }
        if (browse.TakeScroll(m)) {
            eventKind = event::Scroll;
            return 0;
        }
        int mask = rt.sets.Get(setopt::EventMask);
        // Either bit switches this event on; with neither set the click goes on to the tests
        // below.
        if (ClickInOtherWindow(m) && (mask & (0x04 | 0x80))) {
            // A click in one of the runtime's windows that is not the
            // current console: another window was clicked. It takes the
            // focus unless bit 0x80 keeps it with the current console.
            eventKind = event::OtherWindow;
            if (!(mask & 0x80)) ws.SetFocus(m.hwnd);
            return 0;
        }
        if (int kind = EventOfMessage(m, mask)) {
            if (kind == event::Menu) {
                int command = int(m.wParam);
                // A command whose guards refuse it makes no event, and the wait continues.
                if (!CheckCommandGuards(*this, command)) continue;
                // A command number is pad times 100 plus item: 1203 is pad 12, item 3.
                menus.padWord = uint16_t(command / 100);
                menus.itemWord = uint16_t(command % 100);
            }
            eventKind = kind;
            // The message tells which window moved but not its place, so the new cell is worked
            // out from the window itself.
            if (kind == event::Moved) NoteWindowMoved(m.hwnd);
            // The focus goes back to the current console.
            if (console.current && ws.IsWindow(console.current->window))
                ws.SetFocus(console.current->window);
            return 0;
        }
        ws.TranslateMessage(m);
        ws.DispatchMessage(m);
    }
}

int RuntimeHost::WaitKey() {
    for (;;) {
        int code = WaitForEvent(true);
        // Events other than keys are taken from the queue and dropped here, so this suits callers
        // that care for keys alone.
        if (eventKind == event::Key) return code;
    }
}

// Works through the queue until a key turns up and gives 0 once it is empty. It does not set
// eventKind, lastKey or keystrokes as WaitForEvent does, and clicks just go to their windows.
int RuntimeHost::ReadKey() {
    Msg m;
    while (ws.PeekMessage(m, true)) {
        if (m.message == wm::Quit) EndRuntime("Velmar beenden", int(m.wParam));
        NoteMouse(m);
        if (IsKeyboardMessage(m.message)) {
            if (int code = ReadKeyMessage(ws, m)) {
                if (RunKeyProcedure(code)) continue;
                return code;
            }
            continue;
        }
        ws.TranslateMessage(m);
        ws.DispatchMessage(m);
    }
    return 0;
}

// --- The mouse, timed key reads and banners ----------------------------------------------

void RuntimeHost::NoteMouse(const Msg& m) {
    // Only presses store a position; moves do not, so it stays that of the last click.
    switch (m.message) {
        case wm::LButtonDown:
        case wm::LButtonDblClk:
        case wm::RButtonDown: {
            mouse.down = true;
            mouse.x = PointX(m.lParam);
            mouse.y = PointY(m.lParam);
            // The cell depends on the window that was hit, since a text window can have other cell
            // sizes. A window without a console uses those of the main window.
            const Console* c =
                m.hwnd == mainConsole.window ? &mainConsole : windows.ConsoleOf(m.hwnd);
            int ch = c ? c->lineHeight : mw.cellHeight, cw = c ? c->charWidth : mw.cellWidth;
            // The cells begin 4 pixels inside the client area: with rows of 16, y = 40 gives row
            // 2. Rounding down puts a click in the margin, at y = 2, into row -1 and not row 0.
            mouse.row = FloorDiv(mouse.y - 4, std::max(ch, 1));
            // The first shown column is added, so in a sideways scrolled console the click names
            // the text column, not the place on the screen.
            mouse.col = (c ? c->firstColumn : 0) + FloorDiv(mouse.x - 4, std::max(cw, 1));
            break;
        }
        case wm::LButtonUp:
        case wm::RButtonUp: mouse.down = false; break;
        default: break;
    }
}

bool RuntimeHost::ClickInOtherWindow(const Msg& m) {
    // Only the left button can choose another window.
    if (m.message != wm::LButtonDown && m.message != wm::LButtonDblClk) return false;
    if (!console.current || m.hwnd == console.current->window) return false;
    // Dialogs and other windows that have no console do not count.
    if (m.hwnd != mainConsole.window && !windows.ConsoleOf(m.hwnd)) return false;
    // Only the client area: the caption and the frame are not the console.
    Rect c = ws.ClientRect(m.hwnd);
    int x = PointX(m.lParam), y = PointY(m.lParam);
    return x >= 0 && y >= 0 && x < c.width && y < c.height;
}

// A moved text window: the mouse cell becomes its new place, the row less 2.
void RuntimeHost::NoteWindowMoved(Hwnd h) {
    Rect r = ws.WindowRect(h), client = ws.ClientRect(mw.main);
    // Measured from the main window's client area: 84 pixels down with rows of 16 is row 5, stored
    // as 3.
    mouse.row = FloorDiv(r.y - client.y - 4, std::max<int>(mainConsole.lineHeight, 1)) - 2;
    mouse.col = FloorDiv(r.x - client.x - 4, std::max<int>(mainConsole.charWidth, 1));
}

int RuntimeHost::ReadKeyWithin(int changes) {
    // The deadline lies on a full second, so second changes are counted, not elapsed time: at 5700
    // ms a wait of 2 ends at 7000, after 1.3 seconds.
    int64_t deadline = (ws.NowMs() / 1000 + changes) * 1000;
    for (;;) {
        if (int code = ReadKey()) return code;
        // Other messages also end the sleep. The loop then reads again, but the deadline stays, so
        // they cannot lengthen the wait.
        if (!ws.WaitMessageUntil(deadline)) return 0;
    }
}

bool RuntimeHost::AdvanceBanners() {
    bool any = false;
    auto advance = [&](Console& c) {
        for (Banner& b : c.banners) AdvanceBanner(b, c.lineHeight, c.charWidth);
        // The result says whether banners exist, not whether they moved; WaitForEvent uses it to
        // decide between short sleeps and a plain wait.
        any = any || !c.banners.empty();
    };
    advance(mainConsole);
    // Banners in windows that are not current move as well.
    for (int i = 0; i < kTextWindowSlots; ++i)
        if (Console* c = windows.ConsoleOf(windows.Slot(i).window)) advance(*c);
    if (any) ws.Invalidate();
    return any;
}

void RuntimeHost::ShowProgress(std::string_view text, long current, long total) {
    platform::Backend* backend = ws.GetBackend();
    if (!text.empty()) {
        // A total of 0 or less opens nothing. This also protects the percentage below, which
        // divides by the stored total.
        if (total <= 0) return;
        progress = {true, std::string(text), 0, total};
        if (backend) backend->NoteProgress(progress.title, true, 0);
        return;
    }
    if (!progress.open) return;
    // Two zeros without a text close the display. The last stored step gives the final percentage:
    // 30 of 120 reports 25.
    if (current == 0 && total == 0) {
        progress.open = false;
        if (backend)
            backend->NoteProgress(progress.title, false,
                                  int(progress.current * 100 / progress.total));
        return;
    }
    // A step in between is only stored; the back end hears of the opening and the closing.
    progress.current = current;
}

void RuntimeHost::BeginPageDialog() {
    platform::BoxSpec s;
    s.owner = mw.main;
    s.title = "Drucken einer Seite";
    // The literal is split because b and e are hex digits: written together, they would be read as
    // part of the escape.
    s.text =
        "\xDC"
        "bertragung einer Seite zum Drucker-Spooler\nVerz\xF6gerungen sind m\xF6glich";
    s.icon = BoxIcon::Information;
    s.buttons = {BoxButton::Cancel};
    s.captions = {"Druck abbrechen"};
    // The box is modeless, so printing goes on while it is open. It stays until EndPageDialog asks
    // for the button and removes it.
    pageDialog = std::make_unique<platform::ModelessBox>(ws, std::move(s));
}

bool RuntimeHost::EndPageDialog() {
    if (!pageDialog) return false;
    // The button has to be asked for before the box is destroyed.
    bool pressed = pageDialog->Pressed();
    pageDialog.reset();
    return pressed;
}

int RuntimeHost::MessageBox(BoxKind kind, std::string_view text, std::string_view boxTitle) {
    BoxSpec s;
    s.owner = mw.main;
    s.text = std::string(text);
    // The error title is the default; kinds with a title of their own replace it below.
    s.title = kErrorTitle;
    switch (kind) {
        case BoxKind::Error:
        case BoxKind::FileError: s.icon = BoxIcon::Exclamation; break;
        case BoxKind::SimpleError: s.icon = BoxIcon::Information; break;
        case BoxKind::ErrorChoice:
            s.icon = BoxIcon::Stop;
            s.buttons = {BoxButton::Abort, BoxButton::Retry, BoxButton::Ignore};
            break;
        case BoxKind::TitledChoice:
            s.title = std::string(boxTitle);
            s.icon = BoxIcon::Stop;
            s.buttons = {BoxButton::Abort, BoxButton::Retry, BoxButton::Ignore};
            break;
        case BoxKind::Confirm:
            s.title = kConfirmTitle;
            s.icon = BoxIcon::Stop;
            s.buttons = {BoxButton::Ok, BoxButton::Cancel};
            break;
        case BoxKind::Plain:
            s.title = std::string(boxTitle);
            s.icon = BoxIcon::Information;
            break;
        case BoxKind::YesNo:
            s.title = std::string(boxTitle);
            s.icon = BoxIcon::Question;
            s.buttons = {BoxButton::Yes, BoxButton::No};
            break;
    }
    // Buttons become the runtime's answer codes. OK and Yes give 1, which ReadConfig relies on to
    // go on reading; Cancel and No give 0.
    switch (platform::MessageBox(ws, s)) {
        case BoxButton::Abort: return kAnswerAbort;
        case BoxButton::Retry: return kAnswerRetry;
        case BoxButton::Ignore: return kAnswerIgnore;
        case BoxButton::Ok:
        case BoxButton::Yes: return 1;
        case BoxButton::Cancel:
        case BoxButton::No: return 0;
    }
    return 0;
}

int RuntimeHost::ChoiceBox(std::string_view boxTitle, std::string_view text, BoxIconKind icon,
                           BoxButtons buttons) {
    // The icon kind is used as the index, so this order has to follow the values of BoxIconKind.
    static constexpr BoxIcon kIcons[] = {BoxIcon::None, BoxIcon::Stop, BoxIcon::Question,
                                         BoxIcon::Exclamation, BoxIcon::Information};
    BoxSpec s;
    s.title = std::string(boxTitle);
    s.text = std::string(text);
    s.icon = kIcons[size_t(icon)];
    switch (buttons) {
        case BoxButtons::Ok: s.buttons = {BoxButton::Ok}; break;
        case BoxButtons::OkCancel: s.buttons = {BoxButton::Ok, BoxButton::Cancel}; break;
        case BoxButtons::YesNoCancel:
            s.buttons = {BoxButton::Yes, BoxButton::No, BoxButton::Cancel};
            break;
    }
    switch (platform::MessageBox(ws, s)) {
        case BoxButton::Ok:
        case BoxButton::Yes: return kAnswerOk;
        case BoxButton::No: return kAnswerNo;
        // Whatever is not OK, Yes or No counts as a cancel.
        default: return kAnswerCancel;
    }
}

// The command runs on the terminal the back end lends it; the console is
// drawn whole again when it ends.
int RuntimeHost::RunCommand(std::string_view commandLine) {
    platform::Backend* backend = ws.GetBackend();
    if (backend) backend->LendDisplay();
    int status = platform::RunShellCommand(commandLine);
    // errno belongs to the command just run. Taking the display back may overwrite it, so it is
    // kept here and restored for the caller at the end.
    int saved = errno;
    if (backend) backend->TakeDisplayBack();
    ws.Invalidate();
    errno = saved;
    return status;
}

// True means the option was handled here; false leaves it to the caller.
bool RuntimeHost::SetSpecial(int option, int16_t mod1, int16_t mod2, int16_t /*mod3*/) {
    switch (option) {
        case setopt::Color:
            // A first modifier of -2 says that the colours come as text; a text that cannot be
            // parsed raises 104 before anything has changed.
            if (mod1 == -2) {
                ColourSpec colours;
                if (!ParseColourString(rt.reg.text1, colours)) RaiseError(rt, 104);
                ApplyColours(console, colours);
            } else if (mod1 == 0 && mod2 == 0) {
                // SET COLOR TO without a text restores the saved standard colour.
                console.attr.standard = console.attr.say = console.savedStandard;
                ConsoleSetAttribute(console, console.attr.standard);
            } else {
                // Modifier 3 is left out: it survives from earlier statements.
                // A modifier 2 of 0 is one not given (it is reset at every statement).
                ColourSpec colours;
                colours.attr[0] = mod1;
                colours.attr[1] = mod2 == 0 ? -1 : mod2;
                // A first modifier of -1 gives no standard colour, so the one to return to stays
                // as it was.
                if (mod1 != -1) console.savedStandard = DisplayAttribute(console, mod1);
                ApplyColours(console, colours);
            }
            // After all three forms the runtime's setting is brought into line with the console's
            // attribute.
            rt.sets.Set(setopt::StandardColor, console.attr.standard);
            return true;
        case setopt::CurrentColor:
            ConsoleSetAttribute(console, DisplayAttribute(console, mod1));
            return true;
        case setopt::Intensity:
            // Without intensity, input fields look like ordinary output.
            console.attr.get = mod1 ? console.attr.enhanced : console.attr.say;
            return true;
        case setopt::Terminal:
            menus.oemSwitch = mod1 != 0;
            ResetConsoleFont(*this);
            return true;
        case setopt::Cursor:
            console.cursorOn = mod1 != 0;
            ws.Invalidate();
            return true;
        case setopt::PrintEcho: output::SetPrintEcho(rt, mod1 != 0); return true;
        case setopt::Device: output::SetDevice(rt, mod1 != 0); return true;
        default: return false;
    }
}

uint32_t RuntimeHost::ConsoleWindow() const {
    // Without a current console the stored console window stands in.
    return console.current ? console.current->window : mw.console;
}

std::string RuntimeHost::WindowTitle(uint32_t window) const {
    return ws.IsWindow(window) ? ws.WindowText(window) : std::string();
}

// Fills the runtime's statement and function tables; a program can use what has been entered here.
// The service modules get the whole runtime instead of one table.
void RegisterSubsystems(Runtime& rt) {
    RegisterExecStatements(rt.statements);
    RegisterConsoleStatements(rt.statements);
    RegisterTextWindowStatements(rt.statements);
    RegisterMenuStatements(rt.statements);
    RegisterMenuFunctions(rt.builtins);
    data::RegisterFileStatements(rt.statements);
    RegisterLanguageFunctions(rt.builtins);
    data::RegisterAreaStatements(rt.statements);
    data::RegisterBulkStatements(rt.statements);
    data::RegisterTextStatements(rt.statements);
    output::RegisterPrinterStatements(rt.statements);
    output::RegisterLabelStatements(rt.statements);
    output::RegisterReportStatements(rt.statements);
    rt.builtins.Register(data::AreaRoutines());
    rt.builtins.Register(data::FileNumberRoutines());
    rt.builtins.Register(WindowRoutines());
    rt.builtins.Register(ConsoleRoutines());
    rt.builtins.Register(QueryRoutines());
    RegisterQueryStatements(rt.statements);
    rt.builtins.Register(screens::ScreenRoutines());
    screens::RegisterGetStatements(rt.statements);
    rt.builtins.Register(screens::MemoEditorRoutines());
    screens::RegisterRecordEditorStatements(rt.statements);
    screens::RegisterBrowseStatement(rt.statements);
    services::RegisterSoundStatements(rt);
    services::RegisterDdeStatements(rt);
    services::RegisterPictureStatements(rt);
    services::RegisterChartStatements(rt);
}

}  // namespace vel

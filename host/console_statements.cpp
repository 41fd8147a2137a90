// The console's statement handlers and the output routing.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "exec/builtins.h"
#include "exec/errors.h"
#include "exec/interp.h"
#include "exec/print_echo.h"
#include "exec/runtime.h"
#include "exec/statements.h"
#include "exec/value.h"
#include "exec/variables.h"
#include "host/console.h"
#include "host/keys.h"
#include "host/runtime_host.h"
#include "lang/date_text.h"
#include "lang/set_switches.h"
#include "platform/fs.h"
#include "screens/screens.h"
#include "services/pictures.h"

namespace vel {

void OutputText(Runtime& rt, std::string_view text, uint8_t attr) {
    OutputHooks& out = rt.host->Output();
    // Device output to the printer takes the text alone.
    if (out.device && out.device(rt, text)) return;
    if (rt.sets.Get(setopt::Console)) rt.console->Write(text, attr);
    if (rt.sets.Get(setopt::Printer) && out.printer) out.printer(rt, text);
    if (rt.sets.Get(setopt::Alternate) && out.alternate) out.alternate(rt, text);
}

// --- The message line ----------------------------------------------------------------

void RuntimeHost::ShowMessage(std::string_view text, uint8_t attr) {
    ConsoleState::Message& m = console.message;
    int where = rt.sets.Get(setopt::Message);
    if (where == -1) {
        if (!m.titleSaved) {
            m.savedTitle = ws.WindowText(mw.main).substr(0, 80);
            m.titleSaved = true;
        }
        ws.SetWindowText(mw.main, text);
        m.active = m.onTitle = true;
        return;
    }
    ClearMessage();
    if (!console.current) return;
    Console& c = *console.current;
    int last = c.visibleRows - 1;
    int row = where == -2 || where > last ? last : std::max(where, 0);
    text = text.substr(0, size_t(std::max(c.visibleColumns - 1, 0)));
    int col = (c.visibleColumns - int(text.size())) / 2;
    ScreenPosition cursor = Cursor();
    ConsoleClearRegion(console, row, col, row, col + int(text.size()) - 1);
    ConsoleWriteAt(console, row, col, text, attr);
    ConsoleSetCursor(console, cursor.row, cursor.col);
    m = ConsoleState::Message{true,         false,       c.window, row, col, int(text.size()),
                              m.titleSaved, m.savedTitle};
}

void RuntimeHost::ClearMessage() {
    ConsoleState::Message& m = console.message;
    if (!m.active) return;
    m.active = false;
    if (m.onTitle) {
        ws.SetWindowText(mw.main, m.savedTitle);
        return;
    }
    // The console the message was drawn on, if it is still there.
    Console* c = m.window == mainConsole.window ? &mainConsole : windows.ConsoleOf(m.window);
    if (!c || m.length <= 0) return;
    Console* was = console.current;
    console.current = c;
    ConsoleClearRegion(console, m.row, m.col, m.row, m.col + m.length - 1);
    console.current = was;
}

namespace {

// The console state of the runtime host that registered these handlers.
ConsoleState& ConsoleOf(Runtime& rt) {
    return static_cast<RuntimeHost&>(*rt.console).console;
}

// A row or column from the stack: below 0 counts as 0.
int PopCoordinate(Runtime& rt) {
    double d = PopNumberAsDouble(rt);
    if (!(d > 0)) return 0;
    return SaturateTo<int16_t>(d);
}

// @ row, col: the @ position, and the cursor (or the printer position).
int AtPosition(Runtime& rt) {
    int col = PopCoordinate(rt), row = PopCoordinate(rt);
    rt.console->SetAt(row, col);
    OutputHooks& out = rt.host->Output();
    if (out.devicePosition && out.devicePosition(rt, row, col)) return kContinue;
    rt.console->SetCursor(row, col);
    return kContinue;
}

// ? item and @ ... SAY: one value at the cursor in the say attribute.
int Say(Runtime& rt) {
    if (PeekType(rt) == kPicture) {
        services::ShowPicture(rt, static_cast<const PictureObject*>(rt.stack.Pop().object));
        return kContinue;
    }
    if (rt.reg.mod1 & 0x01) {
        int type = PeekType(rt);
        std::string value = PopAsText(rt);
        OutputText(rt, screens::FormatForSay(rt, value, rt.reg.text1, type),
                   rt.console->Colours().say);
        return kContinue;
    }
    const char* text = PopAsText(rt);
    OutputText(rt, text, rt.console->Colours().say);
    return kContinue;
}

int BeepStatement(Runtime& rt) {
    rt.host->Beep();
    return kContinue;
}

int ClearConsole(Runtime& rt) {
    rt.console->Clear(rt.console->Colours().standard);
    return kContinue;
}

// @ row, col with no clause: the rest of the row.
int ClearRowFromAt(Runtime& rt) {
    ScreenPosition at = rt.console->At();
    rt.console->ClearToEndOfLine(at.row, at.col);
    return kContinue;
}

// @ row1, col1 CLEAR TO row2, col2.
int ClearTo(Runtime& rt) {
    int col2 = PopCoordinate(rt), row2 = PopCoordinate(rt);
    ScreenPosition at = rt.console->At();
    rt.console->ClearRegion(at.row, at.col, row2, col2);
    return kContinue;
}

int NewLine(Runtime& rt) {
    OutputText(rt, "\r\n", rt.console->Colours().standard);
    return kContinue;
}

// @ row, col CLEAR: the rest of the row and every row below it up to the
// last visible one.
int ClearFromAt(Runtime& rt) {
    ConsoleService& con = *rt.console;
    ScreenPosition at = con.At();
    con.ClearToEndOfLine(at.row, at.col);
    for (int row = at.row + 1; row < con.VisibleRows(); ++row) con.ClearToEndOfLine(row, 0);
    return kContinue;
}

// @ row1, col1 TO row2, col2: a box of modifier-1 frames from the @ position;
// a box without height or width is a line.
int Box(Runtime& rt) {
    int col2 = PopCoordinate(rt), row2 = PopCoordinate(rt);
    ScreenPosition at = rt.console->At();
    ConsoleState& cs = ConsoleOf(rt);
    int count = rt.reg.mod1 ? rt.reg.mod1 : 1;
    if (at.row == row2 || at.col == col2)
        ConsoleAddLine(cs, at.row, at.col, row2, col2, count, cs.attr.standard);
    else
        ConsoleAddBox(cs, at.row, at.col, row2, col2, count, cs.attr.standard);
    return kContinue;
}

// The same as a line.
int LineTo(Runtime& rt) {
    int col2 = PopCoordinate(rt), row2 = PopCoordinate(rt);
    ScreenPosition at = rt.console->At();
    ConsoleState& cs = ConsoleOf(rt);
    ConsoleAddLine(cs, at.row, at.col, row2, col2, rt.reg.mod1 ? rt.reg.mod1 : 1, cs.attr.standard);
    return kContinue;
}

// --- Keys and input -----------------------------------------------------------------

constexpr const char* kWaitPrompt = "\nWeiter mit beliebiger Taste...";

// A Character value popped for a store: its text is copied first, since the
// ring buffer it lies in may be reused.
void StoreText(Runtime& rt, const std::string& text) {
    Value v{kCharacter, {}};
    v.text = text.c_str();
    StoreIntoDescriptor(rt, rt.reg.varList[0], v);
}

// The value an INPUT text stands for: one of "YNTFyntf" is Logical, a date
// of the current mode (8 to 10 characters) a Date, a text with a letter
// Character, anything else a number; the empty text is 0.
void StoreInput(Runtime& rt, const std::string& text) {
    Value v{kNumeric, {}};
    v.num = 0;
    int32_t day = 0;
    auto letter = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; };
    if (text.size() == 1 && std::string_view("YNTFyntf").find(text[0]) != std::string_view::npos) {
        v.type = kLogical;
        v.i = std::string_view("TtYy").find(text[0]) != std::string_view::npos;
    } else if (text.size() >= 8 && text.size() <= 10 &&
               TextToDateInMode(text.c_str(), rt.sets.Get(setopt::Date), &day) && day) {
        v.type = kDate;
        v.date = day;
    } else if (std::any_of(text.begin(), text.end(), letter)) {
        return StoreText(rt, text);
    } else if (!text.empty()) {
        v.num = std::strtod(text.c_str(), nullptr);
    }
    StoreIntoDescriptor(rt, rt.reg.varList[0], v);
}

// Op 139 (modifier 1: 0 ACCEPT, 1 INPUT, 2 WAIT) and op 140 (INPUT).
// Modifier 2 bit 0x01: the prompt in text argument 2; bit 0x02: the result
// is stored into the variable of the variable list.
int Input(Runtime& rt, int kind) {
    RuntimeHost& host = static_cast<RuntimeHost&>(*rt.host);
    ConsoleState& cs = host.console;
    bool prompt = rt.reg.mod2 & 0x01, store = (rt.reg.mod2 & 0x02) && rt.reg.varList.size() == 1;
    if (kind == 2) {
        host.ConsoleWrite(prompt ? std::string_view(rt.reg.text2) : kWaitPrompt);
        int code = host.WaitForEvent(true);
        host.lastKey = code;
        if (store) StoreText(rt, std::string(1, code ? char(code & 0xFF) : ' '));
        return kContinue;
    }
    if (prompt) {
        OutputText(rt, "\r\n", cs.attr.standard);
        OutputText(rt, rt.reg.text2, cs.attr.say);
    }
    std::string text = host.ReadLine();
    if (!store) return kContinue;
    if (kind == 0)
        StoreText(rt, text);
    else
        StoreInput(rt, text);
    return kContinue;
}
int AcceptOrWait(Runtime& rt) {
    return Input(rt, rt.reg.mod1 == 2 ? 2 : rt.reg.mod1 == 1 ? 1 : 0);
}
int InputStatement(Runtime& rt) {
    return Input(rt, 1);
}

// 165/34: the keys already queued are dropped; other messages on the way
// are dispatched.
int EmptyKeyboard(Runtime& rt) {
    RuntimeHost& host = static_cast<RuntimeHost&>(*rt.host);
    platform::Msg m;
    while (host.ws.PeekMessage(m, true, false)) {
        if (m.message == platform::wm::Quit) {
            host.ws.PostQuitMessage(int(m.wParam));
            break;
        }
        if (IsKeyboardMessage(m.message)) continue;
        host.ws.TranslateMessage(m);
        host.ws.DispatchMessage(m);
    }
    return kContinue;
}

// 165/36 KEYBOARD: one character message per character, read like typed keys.
int Keyboard(Runtime& rt) {
    RuntimeHost& host = static_cast<RuntimeHost&>(*rt.host);
    std::string text = PopAsText(rt);
    for (char c : text) host.ws.PostMessage(host.mw.console, platform::wm::Char, uint8_t(c));
    return kContinue;
}

// 165/20: modifier 2 = 0 clears the message; else a Character popped is shown
// in the say attribute, and an Integer popped becomes the message row.
int MessageLine(Runtime& rt) {
    RuntimeHost& host = static_cast<RuntimeHost&>(*rt.host);
    if (rt.reg.mod2 == 0) {
        host.ClearMessage();
    } else if (PeekType(rt) == kCharacter || PeekType(rt) == kMemo) {
        std::string text = PopAsText(rt);
        host.ShowMessage(text, host.console.attr.say);
    } else {
        rt.sets.Set(setopt::Message, PopInteger(rt));
    }
    return kContinue;
}

// --- TYPE and DIR ----------------------------------------------------------------------

constexpr size_t kTypeLine = 99;

// TYPE file (op 76): each line of the text file in file name register 1, at
// most 99 characters with tabs expanded, followed by a line feed; modifier 1
// bit 0x04 (TO PRINT) prints them too.
int TypeFile(Runtime& rt) {
    PrintEchoForStatement echo(rt, rt.reg.mod1 & 0x04);
    std::FILE* f = std::fopen(platform::HostPath(rt.reg.fileName1).c_str(), "rb");
    if (!f) RaiseError(rt, DosErrorToRuntimeError(platform::DosErrorOfErrno(errno)));
    uint8_t say = ConsoleOf(rt).attr.say;
    OutputText(rt, "\r\n", say);
    std::string line;
    auto flush = [&] {
        line += '\n';
        OutputText(rt, line, say);
        line.clear();
    };
    bool pending = false;
    for (int ch; (ch = std::fgetc(f)) != EOF;) {
        if (ch == '\n') {
            flush();
            pending = false;
            continue;
        }
        if (ch == '\r') continue;
        if (ch == 0x1A) break;  // the end-of-file mark of DOS texts
        pending = true;
        if (ch == '\t')
            line.append(8 - line.size() % 8, ' ');
        else
            line += char(ch);
        if (line.size() >= kTypeLine) {
            line.resize(kTypeLine);
            flush();
            pending = false;
        }
    }
    bool failed = std::ferror(f);
    int error = errno;
    std::fclose(f);
    if (pending) flush();
    if (failed) RaiseError(rt, DosErrorToRuntimeError(platform::DosErrorOfErrno(error)));
    return kContinue;
}

// DIR [skeleton] (op 148): the names in columns of 17 characters; a full
// console waits for a key (Esc ends the listing, any other clears and goes on).
// Modifier 1 bit 0x01 (TO PRINT) prints the columns too, as wide as the console's.
int Dir(Runtime& rt) {
    PrintEchoForStatement echo(rt, rt.reg.mod1 & 0x01);
    RuntimeHost& host = static_cast<RuntimeHost&>(*rt.host);
    std::string skeleton = PopAsText(rt);
    if (rt.reg.mod1 & 0x10) {
        std::string dir = rt.reg.fileName1;
        if (!dir.empty() && dir.back() != '\\' && dir.back() != '/') dir += '\\';
        skeleton = dir + skeleton;
    }
    std::vector<std::string> names = platform::FindFiles(skeleton);
    ConsoleState& cs = host.console;
    OutputText(rt, "\r\n", cs.attr.standard);
    constexpr int kColumn = 17;
    OutputHooks& out = rt.host->Output();
    bool printing = rt.sets.Get(setopt::Printer) && out.printer;
    int perRow = std::max((cs.current ? cs.current->visibleColumns : 80) / kColumn, 1), printed = 0;
    for (const std::string& name : names) {
        if (printing) {
            std::string cell = name.substr(0, 13);
            if (printed && printed % perRow == 0) out.printer(rt, "\r\n");
            if ((printed + 1) % perRow && &name != &names.back()) cell.resize(kColumn, ' ');
            out.printer(rt, cell);
            ++printed;
        }
        if (!cs.current) continue;
        Console& c = *cs.current;
        int col = (c.cursorColumn + kColumn - 1) / kColumn * kColumn;
        if (col + kColumn > c.visibleColumns) {
            if (c.cursorRow >= c.visibleRows - 1) {
                host.ConsoleWrite("\nWeiter mit beliebiger Taste...");
                if (host.WaitKey() == key::Escape) break;
                ConsoleClear(cs, cs.attr.standard);
            } else {
                ConsoleWrite(cs, "\r\n");
            }
            col = 0;
        }
        ConsoleWriteAt(cs, c.cursorRow, col, std::string_view(name).substr(0, 13), cs.attr.say);
    }
    return kContinue;
}

// Sets the @ position without output.
int SetAtPosition(Runtime& rt) {
    int col = PopCoordinate(rt), row = PopCoordinate(rt);
    rt.console->SetAt(row, col);
    return kContinue;
}

// RRECTANGLE(top, left, bottom, right, attribute, cells [, radius [, pen]]):
// a filled rounded rectangle in the display list; with cells the corners are
// cells, else pixels of the client area. The result is .T.
void FnRoundRectangle(Runtime& rt) {
    int argc = PopInteger(rt);
    if (argc > 8) RaiseError(rt, 77);
    int pen = argc >= 8 ? PopInteger(rt) : 1;
    int radius = argc >= 7 ? PopInteger(rt) : -1;
    bool cells = PopLogical(rt);
    int attr = PopInteger(rt);
    int right = PopCoordinate(rt), bottom = PopCoordinate(rt);
    int left = PopCoordinate(rt), top = PopCoordinate(rt);
    ConsoleState& cs = ConsoleOf(rt);
    if (cells && cs.current) {
        const Console& c = *cs.current;
        top = top * c.lineHeight + 4;
        left = left * c.charWidth + 4;
        bottom = (bottom + 1) * c.lineHeight + 4;
        right = (right + 1) * c.charWidth + 4;
    }
    ConsoleFillRoundRect(cs, top, left, bottom, right, DisplayAttribute(cs, attr), pen, radius);
    PushLogical(rt, 1);
}

constexpr RoutineRow kConsoleRoutines[] = {
    {237, FnRoundRectangle},  // RRECTANGLE
};

// clang-format off
constexpr StatementRow kConsoleStatements[] = {
    {71,  AtPosition},     // @ row, col
    {74,  Say},            // ? item, @ ... SAY
    {81,  BeepStatement},  // BEEP
    {82,  ClearConsole},   // CLEAR
    {86,  ClearRowFromAt}, // @ row, col (no clause)
    {87,  ClearTo},        // @ ... CLEAR TO row2, col2
    {76,  TypeFile},       // TYPE file
    {88,  Box},            // @ ... TO row2, col2
    {139, AcceptOrWait},   // ACCEPT, INPUT, WAIT
    {140, InputStatement}, // INPUT
    {148, Dir},            // DIR
    {134, NewLine},        // the new line of ?
    {185, LineTo},         // @ ... TO row2, col2 as a line
    {190, ClearFromAt},    // @ row, col CLEAR
    {199, SetAtPosition},  // set the @ position
};
// clang-format on

}  // namespace

std::span<const RoutineRow> ConsoleRoutines() {
    return kConsoleRoutines;
}

void RegisterConsoleStatements(StatementTable& table) {
    table.Register(kConsoleStatements);
    table.RegisterMultiPurpose(20, MessageLine);
    table.RegisterMultiPurpose(34, EmptyKeyboard);
    table.RegisterMultiPurpose(36, Keyboard);
}

}  // namespace vel

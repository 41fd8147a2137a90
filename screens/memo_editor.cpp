// The memo editor window, its edit control, EditMemoField and MEMOEDIT().
#include "screens/memo_editor.h"

#include <algorithm>

#include "data/table.h"
#include "data/work_areas.h"
#include "exec/errors.h"
#include "exec/runtime.h"
#include "exec/value.h"
#include "lang/set_switches.h"
#include "platform/frame.h"
#include "platform/window_system.h"
#include "resources/string_table.h"
#include "screens/get_read.h"
#include "screens/text_edit.h"

namespace vel::screens {

namespace {

using platform::Hwnd;
using platform::LParam;
using platform::Message;
using platform::Result;
using platform::WindowSystem;
using platform::WParam;
namespace wm = platform::wm;
namespace vk = platform::vk;

// Class names that RegisterClasses looks up and EditText puts in its CreateParams: the first leads
// to MemoProc (frame, menu, closing), the second to EditProc (painting, keys, mouse).
constexpr const char* kMemoClass = "vlMemoW";
constexpr const char* kEditClass = "Edit";
constexpr int kEditId = 208;
constexpr int kExtraWidth = 22;  // pixels the window is wider than its columns
// The selection attribute is the text attribute with its two hex digits swapped, so selected cells
// show inverted.
constexpr uint8_t kTextAttr = 0xF0, kSelectedAttr = 0x0F;
constexpr int kWheelLines = 3;

// One open editor: both windows keep a pointer to it as their context.
struct Session {
    // The Session is a local of EditText and both windows hold its address, so it must not be
    // moved, and the windows have to be gone before EditText returns.
    WindowSystem& ws;
    TextEdit edit;
    Hwnd memo = 0, control = 0;
    // Condition of EditText's message loop; the window procedures end the editor by clearing it.
    bool open = true;
    bool dragging = false;
};

// Null for a window without a context; both procedures then leave the message to DefWindowProc.
Session* SessionOf(WindowSystem& ws, Hwnd h) {
    return static_cast<Session*>(ws.Context(h));
}

// The process clipboard's text, which the edit control cuts to and pastes from.
std::string& Clipboard() {
    // A function static, so it outlives a Session: text cut in one memo can be pasted in the next
    // one opened.
    static std::string text;
    return text;
}

// Touches neither text nor windows. EditText sees the flag after the current message, leaves its
// loop, takes over a changed text and destroys the windows. Closing by the frame or by loss of
// focus therefore keeps the edits. Calling it twice does no harm.
void Close(Session& s) {
    s.open = false;
}

// The visible cells of a window's client area: the grid origin and how
// many whole cells follow it.
struct Cells {
    int row = 0, col = 0, rows = 0, cols = 0;
};

// The whole cells of the editor's client area, where the control lies, so
// that it paints none of the frame.
platform::Rect CellAligned(WindowSystem& ws, Hwnd h);

// Both edges are taken on the screen-wide cell grid, so a partial cell at the right or bottom is
// not counted. If cells were 16 pixels high, the origin row 3 and the client's lower edge at 135,
// the result would be 135 / 16 = 8, less 3, so 5 rows. At least one row and column is reported
// even for a client area too small for it.
Cells ClientCells(WindowSystem& ws, Hwnd h) {
    platform::Rect c = ws.ClientRect(h);
    auto [row, col] = ws.ClientGridOrigin(h);
    int rows = platform::FloorDiv(c.y + c.height, platform::kCellHeight) - row;
    int cols = platform::FloorDiv(c.x + c.width, platform::kCellWidth) - col;
    return {row, col, std::max(rows, 1), std::max(cols, 1)};
}

// The result is in the same coordinates as ClientRect, not relative to the owner window; it serves
// both to create the control and to move it.
platform::Rect CellAligned(WindowSystem& ws, Hwnd h) {
    Cells c = ClientCells(ws, h);
    return {c.col * platform::kCellWidth, c.row * platform::kCellHeight,
            c.cols * platform::kCellWidth, c.rows * platform::kCellHeight};
}

// The cell under a mouse message's client point.
std::pair<int, int> CellOf(WindowSystem& ws, Hwnd h, LParam point) {
    // The message's point is relative to the client area, so the client's own position is added
    // before dividing; dividing the relative point would miss the grid when the client area starts
    // inside a cell. A point left of or above the grid origin gives a negative column or row,
    // which is passed on as it is.
    platform::Rect c = ws.ClientRect(h);
    Cells cells = ClientCells(ws, h);
    int x = c.x + platform::PointX(point), y = c.y + platform::PointY(point);
    return {platform::FloorDiv(y, platform::kCellHeight) - cells.row,
            platform::FloorDiv(x, platform::kCellWidth) - cells.col};
}

// Takes the outcome of an editing call: Full beeps and still repaints, Ignored does neither, so a
// key without effect costs no repaint.
void Apply(Session& s, TextEdit::Outcome out) {
    if (out == TextEdit::Outcome::Full) s.ws.Beep();
    if (out != TextEdit::Outcome::Ignored) s.ws.Invalidate();
}

// --- The edit control --------------------------------------------------------------

void PaintEdit(Session& s, Hwnd h, platform::Canvas& canvas) {
    const TextEdit& e = s.edit;
    canvas.Clear(kTextAttr);
    // The selection is the half-open range from..to of byte positions in the whole text, not in a
    // line; equal ends mean there is none.
    size_t from = e.selectionStart(), to = e.selectionEnd();
    const auto& lines = e.lines();
    for (int r = 0; r < e.rows() && size_t(e.top() + r) < lines.size(); ++r) {
        const TextEdit::Line& l = lines[size_t(e.top() + r)];
        canvas.Text(r, 0, e.Shown(l), kTextAttr);
        if (from == to) continue;
        // The selection, a line end of it included as one cell.
        for (size_t p = std::max(from, l.start); p < std::min(to, l.next); ++p) {
            int col = e.ColumnOf(l, p);
            // The line's text stops at l.end, and its line end reaches up to l.next. For "abc"
            // with start 10, end 13 and next 15, a selection 11..15 inverts b and c, then one
            // blank for position 13; without the break the LF at 14 would be drawn too.
            if (p >= l.end) {
                canvas.Put(r, col, ' ', kSelectedAttr);
                break;
            }
            // A tab is one byte of the text but has no glyph of its own here, so the cell at its
            // column is drawn as an inverted blank.
            uint8_t ch = e.text()[p] == '\t' ? ' ' : uint8_t(e.text()[p]);
            canvas.Put(r, col, ch, kSelectedAttr);
        }
    }
    // The caret belongs to the frame, not to the canvas, hence the canvas origin is added. A caret
    // scrolled out of the visible rows is not set, and one behind a full line goes at most one
    // cell past the last column.
    if (s.ws.Focus() == h) {
        platform::Frame& f = canvas.frame();
        int row = e.CaretRow();
        if (row >= 0 && row < e.rows()) {
            f.caretVisible = true;
            f.caretInsert = true;
            f.caretRow = canvas.OriginRow() + row;
            f.caretCol = canvas.OriginCol() + std::min(e.CaretCol(), e.columns());
        }
    }
}

// Key messages carry the modifier bits in lParam, mouse button messages in wParam, which is why
// EditProc casts w for a click.
TextEdit::Mods ModsOf(LParam l) {
    unsigned m = unsigned(l);
    return {(m & platform::mod::Shift) != 0, (m & platform::mod::Ctrl) != 0,
            (m & platform::mod::Alt) != 0};
}

// k is written only when the result is true; the caller must not use it otherwise.
bool KeyOf(int v, TextEdit::Key& k) {
    switch (v) {
        case vk::Left: k = TextEdit::Key::Left; return true;
        case vk::Right: k = TextEdit::Key::Right; return true;
        case vk::Up: k = TextEdit::Key::Up; return true;
        case vk::Down: k = TextEdit::Key::Down; return true;
        case vk::Home: k = TextEdit::Key::Home; return true;
        case vk::End: k = TextEdit::Key::End; return true;
        case vk::PageUp: k = TextEdit::Key::PageUp; return true;
        case vk::PageDown: k = TextEdit::Key::PageDown; return true;
        case vk::Delete: k = TextEdit::Key::Delete; return true;
        case vk::Insert: k = TextEdit::Key::Insert; return true;
        default: return false;
    }
}

Result EditProc(WindowSystem& ws, Hwnd h, Message m, WParam w, LParam l) {
    Session* s = SessionOf(ws, h);
    if (!s) return platform::DefWindowProc(ws, h, m, w, l);
    switch (m) {
        case wm::Paint: PaintEdit(*s, h, *reinterpret_cast<platform::Canvas*>(l)); return 0;
        // Keys without a mapping are swallowed here; printable characters arrive separately as
        // wm::Char, which TranslateMessage in EditText's loop produces.
        case wm::KeyDown: {
            TextEdit::Key k;
            if (KeyOf(int(w), k)) Apply(*s, s->edit.Press(k, ModsOf(l), Clipboard()));
            return 0;
        }
        case wm::SysKeyDown:
            // Alt+Backspace undoes. It has to be caught here, before system keys are passed to the
            // editor window.
            if (int(w) == vk::Back) {
                Apply(*s, s->edit.Undo());
                return 0;
            }
            // Alt+F4 and the like belong to the editor window.
            return ws.SendMessage(s->memo, m, w, l);
        case wm::Char: Apply(*s, s->edit.Type(uint8_t(w), Clipboard())); return 0;
        case wm::LButtonDown:
        case wm::LButtonDblClk: {
            auto [row, col] = CellOf(ws, h, l);
            if (m == wm::LButtonDblClk)
                Apply(*s, s->edit.SelectWordAt(row, col));
            else
                Apply(*s, s->edit.Click(row, col, ModsOf(LParam(w)).shift));
            // Dragging starts with a single press only. After a double click it stays off, so a
            // small mouse movement does not replace the selected word with a range up to the
            // pointer.
            s->dragging = m == wm::LButtonDown;
            if (ws.Focus() != h) ws.SetFocus(h);
            return 0;
        }
        case wm::MouseMove:
            if (s->dragging) {
                auto [row, col] = CellOf(ws, h, l);
                // The last argument stands for a held Shift: the selection is extended to the cell
                // instead of being started anew.
                Apply(*s, s->edit.Click(row, col, true));
            }
            return 0;
        case wm::LButtonUp: s->dragging = false; return 0;
        case wm::MouseWheel:
            Apply(*s, s->edit.ScrollBy(int(w) == 1 ? -kWheelLines : kWheelLines));
            return 0;
        // Focus going to the editor window is tolerated because MemoProc answers its SetFocus by
        // handing the focus straight back to the control.
        case wm::KillFocus:
            // The focus gone to another window than the editor's ends it.
            if (Hwnd to = Hwnd(w); to != s->memo) Close(*s);
            ws.Invalidate();
            return 0;
        case wm::SetFocus: ws.Invalidate(); return 0;
        default: return platform::DefWindowProc(ws, h, m, w, l);
    }
}

// --- The editor window -------------------------------------------------------------

platform::Hmenu MakeMenu(WindowSystem& ws) {
    using platform::MenuItem;
    namespace mf = platform::mf;
    platform::Hmenu bar = ws.CreateMenu(), memo = ws.CreateMenu(), edit = ws.CreateMenu();
    ws.AppendMenu(memo, MenuItem{"Speichern und Beenden", memocmd::SaveAndLeave, 0, 0});
    ws.AppendMenu(memo, MenuItem{"", 0, mf::Separator, 0});
    ws.AppendMenu(memo, MenuItem{"&Beenden", memocmd::Leave, 0, 0});
    // The literal is split because a hex escape takes in every hex digit that follows: in one
    // piece, the c of "ckg" would become part of \xFC.
    ws.AppendMenu(edit, MenuItem{"R\xFC"
                                 "ckg\xE4"
                                 "ngig",
                                 memocmd::Undo, 0, 0});
    ws.AppendMenu(edit, MenuItem{"", 0, mf::Separator, 0});
    ws.AppendMenu(edit, MenuItem{"Ausschneiden", memocmd::Cut, 0, 0});
    ws.AppendMenu(edit, MenuItem{"&Kopieren", memocmd::Copy, 0, 0});
    ws.AppendMenu(edit, MenuItem{"Einf\xFCgen", memocmd::Paste, 0, 0});
    ws.AppendMenu(edit, MenuItem{"L\xF6schen", memocmd::Clear, 0, 0});
    ws.AppendMenu(bar, MenuItem{"&Memo", 0, 0, memo});
    ws.AppendMenu(bar, MenuItem{"&Bearbeiten", 0, 0, edit});
    return bar;
}

// The clipboard items are there only when they can act.
void EnableItems(Session& s, platform::Hmenu popup) {
    namespace mf = platform::mf;
    // The flag being set is Grayed, so the condition under which the item can act is negated.
    auto grey = [&](int id, bool enabled) {
        s.ws.SetMenuItemFlags(popup, id, false, mf::Grayed, !enabled);
    };
    bool selected = s.edit.HasSelection();
    grey(memocmd::Cut, selected);
    grey(memocmd::Copy, selected);
    grey(memocmd::Clear, selected);
    grey(memocmd::Paste, !Clipboard().empty());
    grey(memocmd::Undo, s.edit.CanUndo());
}

void Command(Session& s, int id) {
    TextEdit& e = s.edit;
    switch (id) {
        case memocmd::SaveAndLeave: Close(s); break;
        case memocmd::Leave:
            // Dropping the changed mark before closing is what discards the edits: EditText then
            // returns the text it was given, with changed false. SaveAndLeave differs just in
            // leaving the mark alone.
            e.SetChanged(false);
            Close(s);
            break;
        case memocmd::Undo: Apply(s, e.Undo()); break;
        case memocmd::Cut: Apply(s, e.Cut(Clipboard())); break;
        case memocmd::Copy: Apply(s, e.Copy(Clipboard())); break;
        case memocmd::Paste: Apply(s, e.Paste(Clipboard())); break;
        case memocmd::Clear: Apply(s, e.Clear()); break;
        default: break;
    }
}

Result MemoProc(WindowSystem& ws, Hwnd h, Message m, WParam w, LParam l) {
    Session* s = SessionOf(ws, h);
    if (!s) return platform::DefWindowProc(ws, h, m, w, l);
    switch (m) {
        case wm::Command: Command(*s, int(w)); return 0;
        case wm::InitMenu: EnableItems(*s, platform::Hmenu(w)); return 0;
        case wm::Close: Close(*s); return 0;
        case wm::Size:
            // The control is 0 until EditText has created it, so a size message before that must
            // not reach it.
            if (ws.IsWindow(s->control)) {
                ws.MoveWindow(s->control, CellAligned(ws, h));
                // Read after the move, since the new row count comes from the control's own client
                // area.
                Cells c = ClientCells(ws, s->control);
                s->edit.Resize(std::min(s->edit.columns(), c.cols), c.rows);
            }
            return 0;
        case wm::SetFocus:
            if (ws.IsWindow(s->control)) ws.SetFocus(s->control);
            return 0;
        // Counterpart of the control's KillFocus: focus may pass between the two windows, while
        // going anywhere else ends the editor.
        case wm::KillFocus:
            if (Hwnd to = Hwnd(w); to != s->control) Close(*s);
            return 0;
        // Ends the loop when the window is destroyed from elsewhere. EditText's own DestroyWindow
        // comes here too, with open already false and the Session still alive.
        case wm::Destroy: Close(*s); return 0;
        // The control covers the client area; the rest of it is frame.
        case wm::Paint: return 0;
        default: return platform::DefWindowProc(ws, h, m, w, l);
    }
}

// Runs at each EditText; the lookup first keeps a class from being registered twice.
void RegisterClasses(WindowSystem& ws) {
    if (!ws.FindClass(kMemoClass)) {
        platform::WindowClass c;
        c.name = kMemoClass;
        c.procedure = MemoProc;
        c.background = kTextAttr;
        ws.RegisterClass(c);
    }
    if (!ws.FindClass(kEditClass)) {
        platform::WindowClass c;
        c.name = kEditClass;
        c.procedure = EditProc;
        c.background = kTextAttr;
        c.cursor = "ibeam";
        ws.RegisterClass(c);
    }
}

// Relies on the mouse messages having consecutive numbers from MouseMove to MouseWheel.
bool IsMouseMessage(Message m) {
    return m >= wm::MouseMove && m <= wm::MouseWheel;
}

void OutOfMemoryBox(Runtime& rt) {
    rt.host->MessageBox(BoxKind::Error, std::string(RuntimeString(1)) + "\n");
}

// The editor's rectangle in pixels: console cells from the console's grid,
// kept on the screen (a window larger than it is cut to it).
platform::Rect Placement(WindowSystem& ws, Hwnd console, int top, int left, int height, int width) {
    auto [row, col] = ws.IsWindow(console) ? ws.ClientGridOrigin(console) : std::pair{0, 0};
    platform::Rect r{(col + left) * platform::kCellWidth, (row + top) * platform::kCellHeight,
                     width * platform::kCellWidth + kExtraWidth, height * platform::kCellHeight};
    // The size is cut before the position is clamped, because std::clamp needs an upper bound not
    // below the lower one. On a screen 800 pixels wide, a window of 900 becomes 800 and its x is
    // clamped to 0..0.
    r.width = std::min(r.width, ws.ScreenWidth());
    r.height = std::min(r.height, ws.ScreenHeight());
    r.x = std::clamp(r.x, 0, ws.ScreenWidth() - r.width);
    r.y = std::clamp(r.y, 0, ws.ScreenHeight() - r.height);
    return r;
}

// Step 5: the text as it is taken over, a lone CR followed by an LF, at
// most limit bytes (the LFs stop where they would pass it).
std::string TakeOver(const std::string& text, size_t limit) {
    std::string out;
    out.reserve(text.size() + 16);
    for (size_t i = 0; i < text.size(); ++i) {
        out.push_back(text[i]);
        if (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n')) {
            // Tests whether the output so far, the unread rest and one more LF still fit. "a\rb"
            // with limit 4 gives 2 + 1 + 1 = 4 and becomes "a\r\nb"; with limit 3 the rest is
            // appended unchanged and the CR stays alone. Text already longer than the limit is not
            // shortened.
            if (out.size() + (text.size() - i - 1) + 1 > limit) {
                out.append(text, i + 1, std::string::npos);
                break;
            }
            out.push_back('\n');
        }
    }
    return out;
}

}  // namespace

// Runs the editor modally: creates the window and its control, pumps messages until the Session
// closes or a quit arrives, then takes over the text. If a window cannot be created, a message box
// appears and the caller gets the text back with changed unset.
EditedText EditText(Runtime& rt, std::string_view text, int limit, int top, int left, int height,
                    int width, std::string_view title) {
    // The control's text ends at its first zero byte (a REPLACEd memo has one).
    text = text.substr(0, text.find('\0'));
    EditedText result;
    result.text = std::string(text);
    GetList& g = GetsOf(rt);
    WindowSystem* wsp = g.screen ? g.screen->Windows() : nullptr;
    if (!wsp) RaiseNotAvailable(rt, "Memo-Editor");
    WindowSystem& ws = *wsp;
    RegisterClasses(ws);
    const Hwnd console = rt.host->ConsoleWindow();
    // One byte less than the limit is left for typing: a limit of 100 gives 99, and a limit of 0
    // or 1 gives 0.
    size_t capacity = size_t(std::max(limit - 1, 0));
    Session s{ws, TextEdit(text, capacity, std::max(width, 1), std::max(height, 1))};
    platform::CreateParams p;
    p.className = kMemoClass;
    p.title = std::string(title);
    p.style = platform::style::Popup | platform::style::Caption | platform::style::ThickFrame |
              platform::style::SysMenu | platform::style::Visible;
    p.rect = Placement(ws, console, top, left, height, width);
    p.owner = ws.IsWindow(console) ? console : 0;
    p.menuBar = true;
    // Given with the creation parameters so that the window carries its Session from the start.
    p.context = &s;
    s.memo = ws.CreateWindow(p);
    if (!s.memo) {
        OutOfMemoryBox(rt);
        return result;
    }
    ws.SetMenu(s.memo, MakeMenu(ws));
    platform::CreateParams c;
    c.className = kEditClass;
    c.style = platform::style::Child | platform::style::Visible;
    c.rect = CellAligned(ws, s.memo);
    c.owner = s.memo;
    c.context = &s;
    s.control = ws.CreateWindow(c);
    if (!s.control) {
        ws.Beep();
        OutOfMemoryBox(rt);
        // The control failed but the window exists, and it still points to the Session, so it is
        // destroyed before returning.
        s.open = false;
        ws.DestroyWindow(s.memo);
        return result;
    }
    ws.SetWindowWord(s.control, 0, kEditId);
    Cells cells = ClientCells(ws, s.control);
    // The TextEdit was built with the requested size; the real one is known only now that the
    // window has been cut to the screen and its frame taken off.
    s.edit.Resize(std::min(width, cells.cols), cells.rows);
    ws.SetFocus(s.control);

    // The editor's own loop; the mouse cannot reach other windows meanwhile.
    bool quit = false;
    int quitCode = 0;
    while (s.open) {
        platform::Msg m;
        // A false result means quit. The code is kept and posted again after the cleanup, so that
        // the surrounding message loop ends as well; edits made until then are still taken over.
        if (!ws.GetMessage(m)) {
            quit = true;
            quitCode = int(m.wParam);
            break;
        }
        // Dropped without dispatch, which makes the editor modal for the mouse. Other messages to
        // other windows are still delivered, so those can go on painting.
        if (IsMouseMessage(m.message) && m.hwnd != s.memo && m.hwnd != s.control) continue;
        ws.TranslateMessage(m);
        ws.DispatchMessage(m);
    }

    if (s.edit.changed()) {
        result.changed = true;
        // The limit passed is at least the control's capacity, so the bound on added LFs does not
        // fall below what the control may hold.
        result.text =
            TakeOver(s.edit.text(), std::max(size_t(std::max(limit, 0)), s.edit.capacity()));
        // Measured against the text after its cut at the first zero byte, not against the caller's
        // full string.
        result.lengthChange = long(result.text.size()) - long(text.size());
    }
    s.open = false;
    // The control goes with its owner.
    if (ws.IsWindow(s.memo)) ws.DestroyWindow(s.memo);
    if (ws.IsWindow(console) && ws.Focus() != console) ws.SetFocus(console);
    ws.Invalidate();
    if (quit) ws.PostQuitMessage(quitCode);
    return result;
}

// Opens the memo of a field in the bottom rows of the console and returns true if a changed text
// was stored. Error 44 reports a missing or non-memo field, error 11 a field whose table is not
// open.
bool EditMemoField(Runtime& rt, Descriptor* field) {
    if (!field || field->type != kMemo) RaiseError(rt, 44);
    data::WorkArea* area = data::AreasOf(rt).Find(field->area);
    data::Table* table = area ? area->table.get() : nullptr;
    if (!table) RaiseError(rt, 11);
    const std::string* loaded = nullptr;
    bool wasLoaded = false;
    if (int error = table->MemoText(*field, loaded, wasLoaded)) RaiseError(rt, error);
    // An empty memo is edited as one line end. Leaving it unchanged stores nothing, so the memo
    // stays empty.
    std::string text = loaded->empty() ? std::string("\r\n") : *loaded;
    int rows = rt.console->VisibleRows();
    GetList& g = GetsOf(rt);
    int columns = g.screen ? g.screen->Columns() : 80;
    // The SET value is held to 1..kMaxMemoColumns, then the window is centred: 60 columns on a
    // console of 80 start at column 10.
    int width = std::min<int>(rt.sets.Get(setopt::MemoWidth), kMaxMemoColumns);
    width = std::max(width, 1);
    EditedText edited = EditText(rt, text, kMemoFieldLimit, rows - kMemoWindowRows,
                                 (columns - width) / 2, kMemoWindowRows, width, "Memo");
    if (edited.changed) {
        if (int error = table->StoreMemoText(field, edited.text)) RaiseError(rt, error);
        return true;
    }
    // A memo that was loaded just for this edit is released again when nothing changed.
    if (!wasLoaded) table->ReleaseMemo(*field);
    return false;
}

namespace {

// MEMOEDIT(text [, top, left, bottom, right [, logical]]).
void FnMemoEdit(Runtime& rt) {
    // The count of all arguments comes first.
    int optional = PopInteger(rt) - 1;
    if (optional < 0 || optional > 5) RaiseError(rt, 77);
    int box[4] = {};
    if (optional == 5) PopLogical(rt);
    if (optional >= 4) {
        for (int i = 3; i >= 0; --i) box[i] = PopInteger(rt);
    } else {
        // One to three coordinates make no rectangle; they are popped to reach the text below
        // them, and the full console size applies.
        for (int i = 0; i < optional; ++i) rt.stack.Pop();
    }
    std::string text = PopCharacter(rt);
    int top = 0, left = 0, height = rt.console->VisibleRows();
    GetList& g = GetsOf(rt);
    int width = g.screen ? g.screen->Columns() : 80;
    if (optional >= 4) {
        top = box[0];
        left = box[1];
        height = box[2] - box[0];
        width = box[3] - box[1];
    }
    EditedText edited = EditText(rt, text, kMemoEditLimit, top, left, std::max(height, 1),
                                 std::max(width, 1), "Memo Edit");
    // Pushed whether or not it was edited, as EditText returns the original text when nothing
    // changed.
    PushTextCopy(rt, edited.text);
}

constexpr RoutineRow kRoutines[] = {{270, FnMemoEdit}};

}  // namespace

// The span refers to a constant array of static lifetime, so it stays valid after the call.
std::span<const RoutineRow> MemoEditorRoutines() {
    return kRoutines;
}

}  // namespace vel::screens

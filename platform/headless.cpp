/*
 * Runs the program without a display: a text script is parsed into input items and box answers,
 * which are then handed out as the program asks for them. ParseScript takes the text by lines, and
 * ParseLine splits a line into typed text and items in braces. Both polling calls move one
 * position through the items; dumps are written and waits advance a simulated clock on the way.
 * Box answers sit in a separate queue that AnswerBox empties. Once the items run out, Escape keys
 * and then a quit event bring the program to an end.
 */
#include "platform/headless.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "platform/codepage.h"
#include "platform/messages.h"

namespace vel::platform {
namespace {

// The modifiers are those the name itself implies, as in ShiftTab; ParseKeyName adds them to the
// ones written as prefixes.
struct KeyName {
    std::string_view name;
    int key;
    unsigned modifiers;
};
// clang-format off
constexpr KeyName kKeyNames[] = {
    {"Enter", vk::Return, 0},   {"Return", vk::Return, 0},     {"Esc", vk::Escape, 0},
    {"Escape", vk::Escape, 0},  {"Up", vk::Up, 0},             {"Down", vk::Down, 0},
    {"Left", vk::Left, 0},      {"Right", vk::Right, 0},       {"Home", vk::Home, 0},
    {"End", vk::End, 0},        {"PgUp", vk::PageUp, 0},       {"PageUp", vk::PageUp, 0},
    {"PgDn", vk::PageDown, 0},  {"PageDown", vk::PageDown, 0}, {"Ins", vk::Insert, 0},
    {"Insert", vk::Insert, 0},  {"Del", vk::Delete, 0},        {"Delete", vk::Delete, 0},
    {"Tab", vk::Tab, 0},        {"ShiftTab", vk::Tab, mod::Shift},
    {"Backspace", vk::Back, 0}, {"BS", vk::Back, 0},           {"Space", vk::Space, 0},
    {"NumMul", vk::Multiply, 0},
};
// clang-format on

bool EqualNoCase(std::string_view a, std::string_view b) {
    // The sizes are compared first because std::equal reads as many characters from b as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

bool StartsNoCase(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && EqualNoCase(s.substr(0, prefix.size()), prefix);
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

bool ParseNumber(std::string_view s, int& value) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // The whole text must be used up, so "12x" and an empty string fail, as does a number too
    // large for int. A minus sign is accepted, which is why callers check the range themselves.
    return ec == std::errc() && p == s.data() + s.size();
}

ScriptItem Input(InputEvent e) {
    return ScriptItem{ScriptItem::Kind::Input, std::move(e)};
}

// A menu choice "PAD > ITEM" (or "PAD" alone for a pad without items).
bool ParseMenuChoice(std::string_view path, Script& out, std::string& error) {
    // Without a ">" the whole path is the pad and the item stays empty; "File > Open" gives "File"
    // and "Open".
    size_t gt = path.find('>');
    std::string pad(Trim(path.substr(0, gt)));
    std::string item(gt == std::string_view::npos ? "" : Trim(path.substr(gt + 1)));
    auto p = Utf8ToAnsi(pad), i = Utf8ToAnsi(item);
    if (pad.empty() || !p || !i) {
        error = pad.empty() ? "menu choice without a pad" : "text that CP1252 cannot hold: " + pad;
        return false;
    }
    out.items.push_back(Input(InputEvent::MenuPick(*p, *i)));
    return true;
}

// --- Mouse, resize and wait items ------------------------------------------------

using Button = InputEvent::Button;
using Action = InputEvent::Action;

// The count tells how many of the four actions are used. Each becomes a script item of its own, so
// a double click is delivered as four events.
struct MouseItem {
    std::string_view name;
    Button button;
    int count;
    Action actions[4];
};
constexpr MouseItem kMouseItems[] = {
    {"Click", Button::Left, 2, {Action::Press, Action::Release}},
    {"DblClick",
     Button::Left,
     4,
     {Action::Press, Action::Release, Action::DoubleClick, Action::Release}},
    {"RightClick", Button::Right, 2, {Action::Press, Action::Release}},
    {"Press", Button::Left, 1, {Action::Press}},
    {"Drag", Button::Left, 1, {Action::Move}},
    {"Release", Button::Left, 1, {Action::Release}},
    {"WheelUp", Button::WheelUp, 1, {Action::Press}},
    {"WheelDown", Button::WheelDown, 1, {Action::Press}},
};

// "A<sep>B" with two numbers of 0 or more.
bool ParsePair(std::string_view s, char sep, int& a, int& b) {
    size_t at = s.find(sep);
    return at != std::string_view::npos && ParseNumber(Trim(s.substr(0, at)), a) &&
           ParseNumber(Trim(s.substr(at + 1)), b) && a >= 0 && b >= 0;
}

// An item with an argument ("Click 3,10", "Wait 2"): true when the name is
// one of them, with error set when its argument is bad.
bool ParseArgumentItem(std::string_view token, Script& out, std::string& error) {
    // A false result lets the caller try the token as a key name. True means only that the name
    // was recognised, so the caller must look at error too, which has to be empty on entry.
    size_t blank = token.find(' ');
    if (blank == std::string_view::npos) return false;
    std::string_view name = token.substr(0, blank), arg = Trim(token.substr(blank + 1));
    std::string whole = "{" + std::string(token) + "}";
    for (const MouseItem& m : kMouseItems) {
        if (!EqualNoCase(name, m.name)) continue;
        int row = 0, col = 0;
        if (!ParsePair(arg, ',', row, col)) {
            error = "bad cell in " + whole + ": want {" + std::string(m.name) + " ROW,COL}";
            return true;
        }
        // Scripts give the row first but the event takes the column first: {Click 3,10} becomes
        // column 10, row 3. These are still cells; AtCell turns them into pixels on delivery.
        for (int i = 0; i < m.count; ++i)
            out.items.push_back(ScriptItem{ScriptItem::Kind::MouseCell,
                                           InputEvent::MouseAt(col, row, m.button, m.actions[i])});
        return true;
    }
    if (EqualNoCase(name, "Resize")) {
        int cols = 0, rows = 0;
        if (!ParsePair(arg, 'x', cols, rows) || cols < 1 || rows < 1)
            error = "bad size in " + whole + ": want {Resize COLUMNSxROWS}";
        else
            out.items.push_back(Input(InputEvent::Resized(cols, rows)));
        return true;
    }
    if (EqualNoCase(name, "Wait")) {
        // At least one character must stand before the "ms". In "250 ms" the blank is left on the
        // number and makes it fail, so the unit has to follow directly.
        bool ms = arg.size() > 2 && EqualNoCase(arg.substr(arg.size() - 2), "ms");
        int n = 0;
        // Both units stop at one hour, which keeps n * 1000 at 3,600,000 or less, well within int.
        if (!ParseNumber(ms ? arg.substr(0, arg.size() - 2) : arg, n) || n < 0 ||
            n > (ms ? 3'600'000 : 3600))
            error = "bad time in " + whole + ": want {Wait SECONDS} or {Wait MILLISECONDSms}";
        else
            out.items.push_back(ScriptItem{ScriptItem::Kind::Wait, {}, ms ? n : n * 1000});
        return true;
    }
    return false;
}

// One line that is neither a comment nor a box line.
bool ParseLine(std::string_view line, Script& out, std::string& error) {
    std::string run;  // UTF-8 text not yet converted
    // Text is collected and converted as a run because the loop copies single bytes, while one
    // UTF-8 character may span several. A run becomes one Typed item.
    auto flush = [&]() {
        if (run.empty()) return true;
        auto bytes = Utf8ToAnsi(run);
        if (!bytes) {
            error = "text that CP1252 cannot hold: " + run;
            return false;
        }
        out.items.push_back(Input(InputEvent::Typed(*bytes)));
        run.clear();
        return true;
    };
    for (size_t i = 0; i < line.size();) {
        if (line[i] != '{') {
            run += line[i++];
            continue;
        }
        // A doubled brace types one "{"; a "}" outside an item needs no doubling.
        if (i + 1 < line.size() && line[i + 1] == '{') {
            run += '{';
            i += 2;
            continue;
        }
        size_t close = line.find('}', i);
        if (close == std::string_view::npos) {
            error = "missing } after {";
            return false;
        }
        // Pending text goes out before the item is handled, so "ab{Enter}" types "ab" and then
        // presses Enter.
        if (!flush()) return false;
        std::string_view token = line.substr(i + 1, close - i - 1);
        i = close + 1;
        int key = 0, code = 0;
        unsigned mods = 0;
        if (EqualNoCase(token, "Dump")) {
            out.items.push_back(ScriptItem{ScriptItem::Kind::Dump, {}});
        } else if (StartsNoCase(token, "Menu:")) {
            if (!ParseMenuChoice(token.substr(5), out, error)) return false;
        } else if (token.starts_with('#')) {
            // The code is a byte that skips the UTF-8 conversion, so a script can send control
            // characters or bytes that have no Unicode character. Zero is refused.
            if (!ParseNumber(token.substr(1), code) || code < 1 || code > 255) {
                error = "character code out of range: {" + std::string(token) + "}";
                return false;
            }
            out.items.push_back(Input(InputEvent::Typed(std::string(1, char(code)))));
        } else if (auto b = ButtonFromName(token)) {
            // Answers carry no position among the input items; they are used in order as boxes
            // appear. A button name is tried before the key names and wins over them.
            out.answers.push_back(*b);
        } else if (ParseArgumentItem(token, out, error)) {
            if (!error.empty()) return false;
        } else if (ParseKeyName(token, key, mods)) {
            out.items.push_back(Input(InputEvent::KeyPress(key, mods)));
        } else {
            error = "unknown key {" + std::string(token) + "}";
            return false;
        }
    }
    // Text after the last item is still pending here. The end of the line adds no Enter; a script
    // has to write {Enter}.
    return flush();
}

}  // namespace

bool ParseKeyName(std::string_view name, int& key, unsigned& modifiers) {
    modifiers = 0;
    // The prefixes are tried again until a pass removes none, so they may come in any order:
    // "Shift+Ctrl+F5" needs a second pass to find Ctrl. On failure modifiers may already be set,
    // while key is untouched.
    for (bool more = true; more;) {
        more = false;
        for (auto [prefix, bit] : {std::pair{"Ctrl+", mod::Ctrl}, std::pair{"Shift+", mod::Shift},
                                   std::pair{"Alt+", mod::Alt}})
            if (StartsNoCase(name, prefix)) {
                modifiers |= bit;
                name.remove_prefix(std::string_view(prefix).size());
                more = true;
            }
    }
    for (const KeyName& k : kKeyNames)
        if (EqualNoCase(name, k.name)) {
            key = k.key;
            modifiers |= k.modifiers;
            return true;
        }
    int n = 0;
    // The length test leaves a lone "F" to the letter case below. "F0" and "F17" match nothing and
    // are refused.
    if (name.size() >= 2 && (name[0] == 'F' || name[0] == 'f') && ParseNumber(name.substr(1), n) &&
        n >= 1 && n <= 16) {
        key = vk::F(n);
        return true;
    }
    if (name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0]))) {
        // Letters use their upper-case code, so "a" and "A" give the same key, and Shift is set
        // only by a prefix.
        key = std::toupper(static_cast<unsigned char>(name[0]));
        return true;
    }
    return false;
}

bool ParseScript(std::string_view text, Script& out, ScriptError& error) {
    // Starting afresh drops earlier items. After a failure, out still holds what was parsed before
    // the bad line.
    out = Script{};
    int number = 0;
    while (!text.empty()) {
        size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
        // Blank and comment lines count too, so the number in an error is the line's place in the
        // text, from 1.
        ++number;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Only a "#" in the first column starts a comment; after a blank it is typed as text.
        if (line.empty() || line.front() == '#') continue;
        // A new message for each line gives ParseArgumentItem the empty error it relies on.
        std::string message;
        if (StartsNoCase(line, "box:")) {
            std::string_view name = Trim(line.substr(4));
            if (auto b = ButtonFromName(name)) {
                out.answers.push_back(*b);
                continue;
            }
            message = "unknown box answer: " + std::string(name);
        } else if (StartsNoCase(line, "menu:")) {
            if (ParseMenuChoice(line.substr(5), out, message)) continue;
        } else if (ParseLine(line, out, message)) {
            continue;
        }
        error = ScriptError{number, message};
        return false;
    }
    return true;
}

// --- Dumps -------------------------------------------------------------------

namespace {

// The main console, with the menu bar above it when there is one.
CellRect DumpRegion(const Frame& f) {
    CellRect r = f.console.rows > 0 ? f.console : CellRect{0, 0, f.rows, f.cols};
    if (f.console.rows > 0 && f.menuRow >= 0 && f.menuRow < r.row) {
        // The height grows by as much as the top moves up, so the bottom edge stays: a console of
        // 20 rows at row 2 with the menu at row 1 gives 21 rows from row 1.
        r.rows += r.row - f.menuRow;
        r.row = f.menuRow;
    }
    return r;
}

}  // namespace

std::string DumpText(const Frame& f) {
    CellRect r = DumpRegion(f);
    CodePage cp = f.oemCharset ? CodePage::Oem437 : CodePage::Ansi1252;
    std::string out;
    for (int row = r.row; row < r.row + r.rows; ++row) {
        std::string line;
        size_t kept = 0;  // the length up to the last cell that shows something
        for (int col = r.col; col < r.col + r.cols; ++col) {
            // The console may reach past the frame; such cells count as blanks, so the dump keeps
            // its number of rows.
            Cell cell = f.Inside(row, col) ? f.At(row, col) : Cell{};
            // Arms take precedence over the cell's character, as they do on a display.
            if (char32_t glyph = LineGlyph(cell.lines))
                AppendUtf8(line, glyph);
            else
                line += ToUtf8(std::string(1, char(cell.ch)), cp);
            if (cell.lines || cell.ch != ' ') kept = line.size();
        }
        // The length is in bytes, not columns, since one glyph may take several bytes in UTF-8.
        // Trailing blanks go even where their background is coloured.
        line.resize(kept);
        out += line;
        out += '\n';
    }
    return out;
}

std::string DumpAttributes(const Frame& f) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    CellRect r = DumpRegion(f);
    std::string out;
    for (int row = r.row; row < r.row + r.rows; ++row) {
        for (int col = r.col; col < r.col + r.cols; ++col) {
            // Rows are not trimmed here, so the cell in column n of the region is found at
            // character 2n. Attribute 0x1F is written as "1F".
            uint8_t a = f.Inside(row, col) ? f.At(row, col).attr : 0;
            out += kHex[a >> 4];
            out += kHex[a & 15];
        }
        out += '\n';
    }
    return out;
}

std::string DumpPixels(const Frame& f) {
    CellRect r = DumpRegion(f);
    int width = r.cols * kCellWidth, height = r.rows * kCellHeight;
    // This is the header of a binary PPM: format, size and highest component value. Three bytes a
    // pixel follow without separators, so 80 x 25 cells make 640 x 400 x 3 = 768,000 bytes.
    std::string out = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    out.reserve(out.size() + size_t(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint32_t p = FramePixel(f, r.col * kCellWidth + x, r.row * kCellHeight + y);
            // Each cast keeps the low eight bits, so 0x123456 is written as the bytes 12 34 56.
            out += char(p >> 16);
            out += char(p >> 8);
            out += char(p);
        }
    return out;
}

// --- The back end --------------------------------------------------------------

HeadlessBackend::HeadlessBackend(Script script, Capabilities caps)
    : script_(std::move(script)), caps_(caps) {}

HeadlessBackend::~HeadlessBackend() {
    // A path of "-" stored stdout itself, which belongs to the process and must stay open.
    for (std::FILE* f : {text_, attrs_, pixels_})
        if (f && f != stdout) std::fclose(f);
}

std::string HeadlessBackend::OpenDumps(const std::string& textPath, const std::string& attrPath,
                                       const std::string& pixelPath) {
    auto open = [](const std::string& path, std::FILE*& f) -> std::string {
        // An empty path is no error: the handle is left alone and WriteDump skips that kind of
        // dump.
        if (path.empty()) return {};
        f = path == "-" ? stdout : std::fopen(path.c_str(), "w");
        return f ? std::string() : "cannot write " + path;
    };
    // The first failure stops the rest. Files already open stay in their members, and the
    // destructor closes them.
    std::string error = open(textPath, text_);
    if (error.empty()) error = open(attrPath, attrs_);
    return error.empty() ? open(pixelPath, pixels_) : error;
}

void HeadlessBackend::WriteDump() {
    for (auto [f, dump] : {std::pair{text_, &DumpText}, std::pair{attrs_, &DumpAttributes}}) {
        if (!f) continue;
        // A line with a form feed separates snapshots, so none comes before the first. Pixel dumps
        // need no such line, as each begins with its own header.
        if (wroteSnapshot_) std::fputs("\f\n", f);
        std::fputs(dump(last_).c_str(), f);
        std::fflush(f);
    }
    if (pixels_) {
        std::string ppm = DumpPixels(last_);
        std::fwrite(ppm.data(), 1, ppm.size(), pixels_);
        std::fflush(pixels_);
    }
    // The flag is set after the loop so that the text and attribute files agree on which snapshot
    // is the first.
    wroteSnapshot_ = true;
}

// Works from the last frame at the time of delivery, because the console may have moved since the
// script was parsed. The point is the middle of the cell: column 10, row 3 with the console at row
// 1, column 0 gives x = 84 and y = 72.
InputEvent HeadlessBackend::AtCell(const InputEvent& cell) const {
    const CellRect& c = last_.console;
    InputEvent e = cell;
    e.x = (c.col + cell.x) * kCellWidth + kCellWidth / 2;
    e.y = (c.row + cell.y) * kCellHeight + kCellHeight / 2;
    return e;
}

// Looks past waits without using them up. A dump and a mouse cell both read the last frame, so it
// must be current before they are reached; typed input does not need it. The end of the script
// asks for a frame as well.
bool HeadlessBackend::WantsFrame() const {
    size_t i = next_;
    while (i < script_.items.size() && script_.items[i].kind == ScriptItem::Kind::Wait) ++i;
    if (i >= script_.items.size()) return true;
    ScriptItem::Kind k = script_.items[i].kind;
    return k == ScriptItem::Kind::Dump || k == ScriptItem::Kind::MouseCell;
}

std::optional<InputEvent> HeadlessBackend::NextScripted() {
    while (next_ < script_.items.size()) {
        // The position moves on before the item is handled, so each item is handed out once. One
        // call may pass several dumps and waits before it returns an input.
        const ScriptItem& item = script_.items[next_++];
        switch (item.kind) {
            case ScriptItem::Kind::Dump: WriteDump(); continue;
            case ScriptItem::Kind::Wait:
                // A negative waitLeft_ means the wait has not begun. If polling has already used
                // 100 of 250 ms, only the other 150 are added to the clock.
                clock_ += waitLeft_ >= 0 ? waitLeft_ : item.milliseconds;
                waitLeft_ = -1;
                continue;
            case ScriptItem::Kind::MouseCell: return AtCell(item.input);
            case ScriptItem::Kind::Input: return item.input;
        }
    }
    return std::nullopt;
}

std::optional<InputEvent> HeadlessBackend::WhenUsedUp(bool wait) {
    // A poll that does not wait gets nothing until kIdlePolls of them have gone by, which leaves
    // the program time to finish work between polls. A waiting poll is answered at once, since no
    // more input would ever come.
    if (!wait && ++idlePolls_ < kIdlePolls) return std::nullopt;
    idlePolls_ = 0;
    // The Escapes give open windows a chance to close in the normal way. When they are spent, each
    // further answer is the quit event.
    if (escapes_ < kExtraEscapes) {
        ++escapes_;
        return InputEvent::KeyPress(vk::Escape);
    }
    return InputEvent::QuitWith(1);
}

std::optional<InputEvent> HeadlessBackend::PollInput(bool wait) {
    ServeInputWait();
    // A poll that does not wait uses up one millisecond of the wait. With {Wait 3ms} three polls
    // return nothing, and the fourth finds 0 left and goes on to the next item. A waiting poll
    // skips this and lets NextScripted jump the clock.
    if (!wait && next_ < script_.items.size() &&
        script_.items[next_].kind == ScriptItem::Kind::Wait) {
        if (waitLeft_ < 0) waitLeft_ = script_.items[next_].milliseconds;
        if (waitLeft_ > 0) {
            --waitLeft_;
            ++clock_;
            return std::nullopt;
        }
    }
    if (auto e = NextScripted()) return e;
    return WhenUsedUp(wait);
}

std::optional<InputEvent> HeadlessBackend::PollInputFor(int milliseconds) {
    ServeInputWait();
    while (next_ < script_.items.size() && script_.items[next_].kind == ScriptItem::Kind::Wait) {
        if (waitLeft_ < 0) waitLeft_ = script_.items[next_].milliseconds;
        // The caller's time is shared among waits in a row: 100 ms against waits of 60 and 70
        // finishes the first, takes 40 from the second and returns with 30 left for the next call.
        // A negative time counts as 0.
        int taken = std::min(waitLeft_, std::max(milliseconds, 0));
        waitLeft_ -= taken;
        clock_ += taken;
        milliseconds -= taken;
        if (waitLeft_ > 0) return std::nullopt;
        // The mark must be reset before moving on, or the next wait would seem to have begun with
        // 0 left.
        waitLeft_ = -1;
        ++next_;
    }
    if (auto e = NextScripted()) return e;
    // Passing true ends the script without counting idle polls, as the caller was ready to wait.
    return WhenUsedUp(true);
}

std::optional<BoxButton> HeadlessBackend::AnswerBox(const BoxSpec& box) {
    // The default index is forced into range, but the box must have at least one button, since
    // clamp needs a lower bound no greater than the upper one.
    BoxButton answer =
        box.buttons[size_t(std::clamp(box.defaultButton, 0, int(box.buttons.size()) - 1))];
    std::string note = " (default)";
    if (!script_.answers.empty()) {
        BoxButton wanted = script_.answers.front();
        // The answer is used up even when the box has no such button, so later answers still line
        // up with later boxes.
        script_.answers.pop_front();
        if (std::find(box.buttons.begin(), box.buttons.end(), wanted) != box.buttons.end()) {
            answer = wanted;
            note.clear();
        } else {
            note = " (default; the box has no " + std::string(ButtonName(wanted)) + ")";
        }
    }
    if (echo_) {
        // Control characters are kept in the echo so that line breaks in the box text remain line
        // breaks.
        std::string out = "--- " + ToUtf8(box.title, CodePage::Ansi1252, true) + " ---\n" +
                          ToUtf8(box.text, CodePage::Ansi1252, true) + "\n--> " +
                          std::string(ButtonName(answer)) + note + "\n";
        std::fputs(out.c_str(), echo_);
        std::fflush(echo_);
    }
    return answer;
}

void HeadlessBackend::NoteProgress(std::string_view title, bool open, int percent) {
    if (!echo_) return;
    // The title is used only on opening and the percentage only afterwards.
    std::string out = open ? "--- PROGRESS: " + ToUtf8(title, CodePage::Ansi1252, true) + " ---\n"
                           : "--> " + std::to_string(percent) + "%\n";
    std::fputs(out.c_str(), echo_);
    std::fflush(echo_);
}

void HeadlessBackend::NoteDialog(std::string_view title, std::string_view text) {
    if (!echo_) return;
    std::string body = ToUtf8(text, CodePage::Ansi1252, true);
    // Text without a title is echoed as a reply line with an arrow; a title gives it a heading of
    // its own.
    std::string out = title.empty() ? "--> " + body + "\n"
                                    : "--- DIALOG: " + ToUtf8(title, CodePage::Ansi1252, true) +
                                          " ---\n" + body + "\n";
    std::fputs(out.c_str(), echo_);
    std::fflush(echo_);
}

}  // namespace vel::platform

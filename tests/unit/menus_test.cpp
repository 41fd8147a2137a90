// Menu texts, font slots, and the window system's menus worked by keys,
// clicks and named choices.
#include <gtest/gtest.h>

#include "host/menus.h"
#include "platform/backend.h"
#include "platform/window_system.h"

namespace vel {
namespace {

using namespace platform;

// Puts the menu text helpers, the font slot table and a whole WindowSystem through scripted
// checks. For the menu tests a fixture builds one window whose procedure records what reaches it,
// and a backend hands out prepared events. Run pumps messages until both the events and the
// message queue are used up, then returns the recorded commands. The window system lives for the
// whole test, so an open menu, a greyed item or a queued command carries over from one step to the
// next and the order of the steps matters.
TEST(MenuText, PadMnemonicsComeFromAtOrTheFirstFreeLetter) {
    struct Case {
        std::vector<std::string> prompts;
        std::vector<std::string> shown;
    } cases[] = {
        {{"@Datei"}, {"&Datei"}},
        {{"Datei", "Drucken"}, {"&Datei", "D&rucken"}},
        {{"Ende", "E@xtra"}, {"&Ende", "E&xtra"}},
        {{"ab", "ab", "ab"}, {"&ab", "a&b", "ab"}},  // nothing left for the third
        {{"\\aHilfe"}, {"\b&Hilfe"}},                // the help mark
        {{"Test@"}, {"&Test@"}},                     // "@" without a character after it
    };
    for (const Case& c : cases) {
        // The letters already taken are shared by the prompts of one case and start empty for the
        // next. "Drucken" gets its mnemonic on the r because "Datei" has used up the d.
        std::string used;
        for (size_t i = 0; i < c.prompts.size(); ++i)
            EXPECT_EQ(PadText(c.prompts[i], used), c.shown[i]) << c.prompts[i];
    }
}

// In these literals "\\t" is a backslash and a t, two characters, which ItemText turns into one
// tab. In the last case the first backslash stands before a y, so the later pair stays as it is.
TEST(MenuText, ItemsTakeTheFirstAtAndTheFirstTab) {
    EXPECT_EQ(ItemText("@Speichern\\tStrg+S"), "&Speichern\tStrg+S");
    EXPECT_EQ(ItemText("a@b@c"), "a&b@c");
    EXPECT_EQ(ItemText("C:\\temp"), "C:\temp");  // a backslash and t, wherever it stands
    EXPECT_EQ(ItemText("x\\y\\t"), "x\\y\\t");   // only the first backslash counts
}

TEST(FontSlots, StyleLettersAndTheirLimit) {
    struct Case {
        const char* style;
        int weight, italic, charset, pitch, quality;
    } cases[] = {
        {"BI", 700, 1, 0, 0, 2},  {"B I", 700, 0, 0, 0, 2},  {"ofd", 400, 0, 255, 1, 0},
        {"xxB", 700, 0, 0, 0, 2}, {"xxxB", 400, 0, 0, 0, 2}, {"OA", 400, 0, 0, 0, 2},
        {"V", 400, 0, 0, 2, 2},   {"", 400, 0, 0, 0, 2},
    };
    for (const Case& c : cases) {
        // A fresh state for each case, so that no attribute set by an earlier style can pass for
        // the result of this one.
        MenuState m;
        SetFontSlot(m, 3, "Arial", 12, c.style);
        const FontSlot& s = m.fonts[3];
        EXPECT_EQ(s.weight, c.weight) << c.style;
        EXPECT_EQ(s.italic, c.italic) << c.style;
        EXPECT_EQ(s.charset, c.charset) << c.style;
        EXPECT_EQ(s.pitchAndFamily, c.pitch) << c.style;
        EXPECT_EQ(s.quality, c.quality) << c.style;
        EXPECT_STREQ(s.face, "Arial");
        EXPECT_EQ(s.stock, 0);
    }
    MenuState m;
    SetFontSlot(m, 16, "X", 8, "B");  // ignored
    SetFontSlot(m, -1, "X", 8, "B");
    // Slots run from 0 to 15. Comparing the whole table also catches a write that a bad number
    // sent into some other slot.
    EXPECT_EQ(m.fonts, MenuState::InitialFonts());
    SetFontSlot(m, 1, "ABCDEFGHIJKLMNOPQRSTUVWXYZ", 8, "");
    EXPECT_STREQ(m.fonts[1].face, "ABCDEFGHIJKLMNOPQRS");  // 19 characters kept
}

TEST(FontSlots, InitialTableAndSizes) {
    MenuState m;
    EXPECT_EQ(m.fonts[0].stock, -1);
    EXPECT_STREQ(m.fonts[0].face, "System");
    EXPECT_EQ(m.fonts[9].weight, 700);
    EXPECT_EQ(m.fonts[10].size, 18);
    EXPECT_EQ(m.fonts[15].size, 24);
    EXPECT_EQ(m.fonts[5].pitchAndFamily, 18);
    EXPECT_TRUE(CreateSlotFont(m, 0).stock);
    EXPECT_TRUE(CreateSlotFont(m, 16).stock);  // slot 0 stands in for a bad number
    // The height is 24 * 96 / 72 = 32 pixels, and the width comes out as half of that.
    SlotFont f = CreateSlotFont(m, 11);        // 24 points at 96 pixels per inch
    EXPECT_EQ(f.height, 32);
    EXPECT_EQ(f.width, 16);
    EXPECT_EQ(f.weight, 700);
}

// A main window with a menu bar row and a procedure that records commands.
struct Recorder {
    // Command values in the order of their arrival. Run clears them at its start, so they belong
    // to the latest run.
    std::vector<WParam> commands;
    // The menu handles that came with InitMenu. Run leaves this list alone, so it grows over a
    // whole test.
    std::vector<WParam> opened;
};

Result RecordingProc(WindowSystem& ws, Hwnd h, Message m, WParam w, LParam l) {
    // The context is the Recorder given in CreateParams; without one, messages just pass through.
    // Recorded messages go on to DefWindowProc as well.
    auto* r = static_cast<Recorder*>(ws.Context(h));
    if (r && m == wm::Command) r->commands.push_back(w);
    if (r && m == wm::InitMenu) {
        r->opened.push_back(w);
        // Repeated at each InitMenu, so 202 is grey again whenever the menus are put to use. The
        // item is found by its command, not by its position.
        ws.SetMenuItemFlags(Hmenu(w), 202, false, mf::Grayed, true);  // a condition says no
    }
    return DefWindowProc(ws, h, m, w, l);
}

class ScriptedInput : public Backend {
  public:
    std::vector<InputEvent> events;
    size_t next = 0;
    void Present(const Frame&) override {}
    // Never waits, whatever the flag says: with no events left it returns at once, which lets the
    // loop in Run come to its end.
    std::optional<InputEvent> PollInput(bool) override {
        if (next < events.size()) return events[next++];
        return std::nullopt;
    }
};

struct MenuFixture : ::testing::Test {
    // Declared before ws, which keeps a pointer to it, so that it is constructed first and
    // destroyed last.
    ScriptedInput input;
    WindowSystem ws{&input};
    Recorder rec;
    Hwnd main = 0;
    Hmenu bar = 0;

    void SetUp() override {
        ws.RegisterClass(WindowClass{"M", RecordingProc});
        CreateParams p;
        p.className = "M";
        p.style = style::Caption | style::Visible;
        p.rect = Rect{0, 0, 656, 440};
        p.menuBar = true;
        p.context = &rec;
        main = ws.CreateWindow(p);
        bar = ws.CreateMenu();
        Hmenu file = ws.CreateMenu();
        ws.AppendMenu(file, MenuItem{"&Neu", 201});
        ws.AppendMenu(file, MenuItem{"&Sichern", 202});
        // The separator has no command but takes up a position, so "&Ende" is the fourth entry.
        ws.AppendMenu(file, MenuItem{"", 0, mf::Separator});
        ws.AppendMenu(file, MenuItem{"&Ende\tEsc", 204});
        ws.AppendMenu(bar, MenuItem{"&Datei", 0, 0, file});
        // A pad with a command and no popup: choosing it gives 300 at once.
        ws.AppendMenu(bar, MenuItem{"&Info", 300});
        ws.SetMenu(main, bar);
    }
    // Feeds the events and collects the commands the queue gets.
    std::vector<WParam> Run(std::vector<InputEvent> events) {
        input.events = std::move(events);
        input.next = 0;
        // Only the recorded commands are dropped. Messages still queued from before the call are
        // dispatched below and count in the result.
        rec.commands.clear();
        Msg m;
        while (input.next < input.events.size() || ws.QueuedCount() > 0) {
            // An event may be used up without leaving a message, for example by moving through a
            // menu. No message therefore does not mean the end; the loop condition decides that.
            if (!ws.PeekMessage(m, true)) continue;
            ws.DispatchMessage(m);
        }
        return rec.commands;
    }
    static InputEvent Key(int k, unsigned mods = 0) { return InputEvent::KeyPress(k, mods); }
    static InputEvent Click(int row, int col, InputEvent::Action a) {
        // The added 4 and 8 pixels put the point inside the cell instead of on its edge.
        return InputEvent::MouseAt(col * kCellWidth + 4, row * kCellHeight + 8,
                                   InputEvent::Button::Left, a);
    }
};

TEST_F(MenuFixture, KeysWorkTheBar) {
    using V = std::vector<WParam>;
    // The cases run one after another on the same window. Datei opens on its first entry, 201; Up
    // goes from there round to the last, 204, and Down goes to 202, which is greyed.
    struct Case {
        const char* what;
        std::vector<InputEvent> events;
        V commands;
    } cases[] = {
        {"Alt+letter, Enter on the first", {Key('D', mod::Alt), Key(vk::Return)}, V{201}},
        {"Up wraps over the separator", {Key('D', mod::Alt), Key(vk::Up), Key(vk::Return)}, V{204}},
        {"a greyed item is not chosen",
         {Key('D', mod::Alt), Key(vk::Down), Key(vk::Return), Key(vk::Escape), Key(vk::Escape)},
         V{}},
        {"F10, Right, Enter: a pad command",
         {Key(vk::F(10)), Key(vk::Right), Key(vk::Return)},
         V{300}},
        {"a letter in the popup", {Key(vk::F(10)), Key(vk::Down), Key('E')}, V{204}},
        {"typed letters", {Key(vk::F(10)), InputEvent::Typed("de")}, V{204}},
        {"Alt+I chooses at once", {Key('I', mod::Alt)}, V{300}},
        {"Alt+X is no mnemonic", {Key('X', mod::Alt)}, V{}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run(c.events), c.commands) << c.what;
        // The next case expects to start without an open menu, so each one has to leave tracking
        // ended.
        EXPECT_FALSE(ws.MenuTracking()) << c.what;
    }
    EXPECT_FALSE(rec.opened.empty());
}

TEST_F(MenuFixture, ClicksAndNamedChoices) {
    // The bar is row 1 (frame and caption above it); "Datei" at columns 1..7.
    EXPECT_EQ(Run({Click(1, 3, InputEvent::Action::Press)}), std::vector<WParam>{});
    // The press alone opens the popup, and it stays open for the next Run.
    EXPECT_TRUE(ws.MenuTracking());
    const Frame& f = ws.Compose();
    EXPECT_EQ(f.menuRow, 1);
    EXPECT_EQ(f.At(1, 2).ch, 'D');
    EXPECT_EQ(f.At(6, 5).ch, 'E');  // the popup: border row 2, items from row 3
    EXPECT_EQ(
        Run({Click(6, 5, InputEvent::Action::Press), Click(6, 5, InputEvent::Action::Release)}),
        std::vector<WParam>{204});
    // One press is enough here, since this pad has no popup to open.
    EXPECT_EQ(Run({Click(1, 9, InputEvent::Action::Press)}), std::vector<WParam>{300});
    // Pressed on the pad, dragged down and released on an entry: that one.
    EXPECT_EQ(Run({Click(1, 3, InputEvent::Action::Press), Click(3, 5, InputEvent::Action::Move),
                   Click(3, 5, InputEvent::Action::Release)}),
              std::vector<WParam>{201});
    // Released on a greyed entry: nothing, the menu stays.
    EXPECT_EQ(
        Run({Click(1, 3, InputEvent::Action::Press), Click(4, 5, InputEvent::Action::Release)}),
        std::vector<WParam>{});
    EXPECT_TRUE(ws.MenuTracking());
    // The step before left the menu open, so this press closes it instead of opening it.
    Run({Click(1, 3, InputEvent::Action::Press)});  // the pad again closes it
    EXPECT_FALSE(ws.MenuTracking());
    // A click outside closes the menu and is taken.
    Run({Click(1, 3, InputEvent::Action::Press), Click(20, 40, InputEvent::Action::Press)});
    EXPECT_FALSE(ws.MenuTracking());

    // Names match without regard to case, and neither the "&" nor the key text behind the tab is
    // part of them: "ende" finds "&Ende\tEsc".
    EXPECT_TRUE(ws.ChooseMenu("datei", "ende"));
    EXPECT_FALSE(ws.ChooseMenu("Datei", "Sichern"));  // greyed by the condition
    EXPECT_FALSE(ws.ChooseMenu("Datei", "#3"));       // the separator
    // "#1" counts from one, so this is the first entry of the first pad, 201.
    EXPECT_TRUE(ws.ChooseMenu("#1", "#1"));
    EXPECT_TRUE(ws.ChooseMenu("Info", ""));
    // A second name finds nothing under a pad that has no popup.
    EXPECT_FALSE(ws.ChooseMenu("Info", "x"));
    EXPECT_FALSE(ws.ChooseMenu("Fehlt", ""));
    // ChooseMenu only queues its command. Run clears the record first and then dispatches the
    // three successful choices in their order.
    EXPECT_EQ(Run({}), (std::vector<WParam>{204, 201, 300}));
}

TEST_F(MenuFixture, EditingTheBar) {
    // The handle is fetched while the pad still exists, to ask about the popup after the pad is
    // gone.
    Hmenu file = ws.GetMenuItem(bar, 0)->popup;
    EXPECT_TRUE(ws.SetMenuItemFlags(bar, 300, false, mf::Grayed, true));  // by command
    EXPECT_EQ(Run({Key('I', mod::Alt), Key(vk::Escape)}), std::vector<WParam>{});
    // DeleteMenu goes by position: 201 leaves, and 202 becomes the first entry, which the Enter
    // below then meets.
    EXPECT_TRUE(ws.DeleteMenu(file, 0));
    EXPECT_EQ(ws.MenuItemCount(file), 3);
    EXPECT_EQ(Run({Key('D', mod::Alt), Key(vk::Return)}), std::vector<WParam>{});  // greyed 202
    EXPECT_TRUE(ws.DeleteMenu(bar, 0));  // the popup goes with its pad
    EXPECT_EQ(ws.MenuItemCount(file), -1);
    // Handle 0 takes the bar off the window without destroying it, so the first DestroyMenu below
    // still succeeds and the second finds nothing.
    EXPECT_TRUE(ws.SetMenu(main, 0));
    EXPECT_EQ(ws.Compose().menuRow, -1);
    EXPECT_TRUE(ws.DestroyMenu(bar));
    EXPECT_FALSE(ws.DestroyMenu(bar));
}

}  // namespace
}  // namespace vel

// Message boxes: answers from a script, defaults, the echo, and the modal
// key loop of interactive back ends.
#include <gtest/gtest.h>

#include <cstdio>
#include <deque>

#include "platform/headless.h"
#include "platform/message_box.h"
#include "platform/window_system.h"

namespace vel::platform {
namespace {

// Abort is the default button. With neither Cancel nor No on offer, Escape and Alt+F4 leave this
// box open, which the key cases below rely on.
const BoxSpec kChoice{"!!! Fehler !!!",
                      "Datei fehlt\nZeile 3",
                      BoxIcon::Stop,
                      {BoxButton::Abort, BoxButton::Retry, BoxButton::Ignore}};
// Yes is the default here, and No is what Escape and Alt+F4 give.
const BoxSpec kQuestion{
    "Velmar", "Programm verlassen?", BoxIcon::Question, {BoxButton::Yes, BoxButton::No}};

std::string ReadAll(std::FILE* f) {
    // The stream has just been written to, so it must be repositioned before it can be read. It
    // stays open; the caller closes it.
    std::rewind(f);
    std::string s;
    // An int can hold EOF besides every byte value; in a char, the byte 0xFF could pass for EOF
    // and cut the text short.
    for (int c; (c = std::fgetc(f)) != EOF;) s += char(c);
    return s;
}

TEST(MessageBoxScripted, AnswersInOrderThenTheDefault) {
    Script script;
    // Three answers for five boxes: the first three boxes take them in order, the last two fall
    // back on their own defaults, Abort and Yes.
    script.answers = {BoxButton::Retry, BoxButton::No, BoxButton::Ignore};
    HeadlessBackend backend(script);
    std::FILE* echo = std::tmpfile();
    backend.SetEcho(echo);
    WindowSystem ws(&backend);

    EXPECT_EQ(MessageBox(ws, kChoice), BoxButton::Retry);
    EXPECT_EQ(MessageBox(ws, kQuestion), BoxButton::No);
    EXPECT_EQ(MessageBox(ws, kChoice), BoxButton::Ignore);
    EXPECT_EQ(MessageBox(ws, kChoice), BoxButton::Abort);  // script used up
    EXPECT_EQ(MessageBox(ws, kQuestion), BoxButton::Yes);

    std::string text = ReadAll(echo);
    std::fclose(echo);
    EXPECT_NE(text.find("--- !!! Fehler !!! ---\nDatei fehlt\nZeile 3\n--> Retry\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("--> Abort (default)\n"), std::string::npos) << text;
}

TEST(MessageBoxScripted, AnAnswerTheBoxDoesNotOfferTakesTheDefault) {
    Script script;
    // Cancel is not among Abort, Retry and Ignore, so handing it on would give the caller an
    // answer the box never had.
    script.answers = {BoxButton::Cancel};
    HeadlessBackend backend(script);
    backend.SetEcho(nullptr);
    WindowSystem ws(&backend);
    EXPECT_EQ(MessageBox(ws, kChoice), BoxButton::Abort);
}

TEST(MessageBoxScripted, TheEchoIsUtf8) {
    HeadlessBackend backend(Script{});
    std::FILE* echo = std::tmpfile();
    backend.SetEcho(echo);
    WindowSystem ws(&backend);
    // The second literal is split before its "e" because a hex escape swallows every hex digit
    // that follows: \xDFe would be one escape, too large for a char.
    MessageBox(ws, BoxSpec{"!!! Bitte best\xE4tigen !!!",
                           "Gr\xF6\xDF"
                           "e",
                           BoxIcon::Stop,
                           {BoxButton::Ok, BoxButton::Cancel}});
    std::string text = ReadAll(echo);
    std::fclose(echo);
    // The three bytes above 0x7F become two bytes each, \xE4 for instance C3 A4. With an empty
    // script the answer is the default, and the echo says so.
    EXPECT_EQ(text, "--- !!! Bitte best\u00E4tigen !!! ---\nGr\u00F6\u00DFe\n--> OK (default)\n");
}

// An interactive back end: the box reads keys; frames are kept.
class KeyBackend : public Backend {
  public:
    std::deque<InputEvent> input;
    Frame shown;
    void Present(const Frame& f) override { shown = f; }
    // Does not wait, whatever the argument: once the queue is empty the window system gets nullopt
    // and must end the box itself.
    std::optional<InputEvent> PollInput(bool) override {
        if (input.empty()) return std::nullopt;
        InputEvent e = input.front();
        input.pop_front();
        return e;
    }
};

TEST(MessageBoxInteractive, KeysChooseAButton) {
    // The focus starts on Abort, so Right and Return give Retry, and Left wraps round to Ignore. A
    // letter answers at once without Return; W takes Retry, so the letter does not come from the
    // English name.
    struct Case {
        std::vector<InputEvent> keys;
        const BoxSpec* box;
        BoxButton want;
    } cases[] = {
        {{InputEvent::KeyPress(vk::Return)}, &kChoice, BoxButton::Abort},
        {{InputEvent::KeyPress(vk::Right), InputEvent::KeyPress(vk::Return)},
         &kChoice,
         BoxButton::Retry},
        {{InputEvent::KeyPress(vk::Left), InputEvent::KeyPress(vk::Space)},
         &kChoice,
         BoxButton::Ignore},
        {{InputEvent::KeyPress(vk::Tab), InputEvent::KeyPress(vk::Tab, mod::Shift),
          InputEvent::KeyPress(vk::Return)},
         &kChoice,
         BoxButton::Abort},
        {{InputEvent::Typed("i")}, &kChoice, BoxButton::Ignore},
        {{InputEvent::KeyPress('W')}, &kChoice, BoxButton::Retry},
        {{InputEvent::KeyPress(vk::Escape)}, &kQuestion, BoxButton::No},
        {{InputEvent::KeyPress(vk::Escape), InputEvent::KeyPress(vk::Return)},
         &kChoice,
         BoxButton::Abort},
        {{InputEvent::KeyPress(vk::F(4), mod::Alt)}, &kQuestion, BoxButton::No},
        {{InputEvent::KeyPress(vk::F(4), mod::Alt), InputEvent::KeyPress(vk::Return)},
         &kChoice,
         BoxButton::Abort},                // a box without Cancel stays open
        {{}, &kQuestion, BoxButton::Yes},  // no input: the default
    };
    for (const Case& c : cases) {
        // A new back end and window system for each case: unread keys, or the quit message left
        // when the input runs out, would otherwise reach the next box.
        KeyBackend backend;
        backend.input.assign(c.keys.begin(), c.keys.end());
        WindowSystem ws(&backend);
        EXPECT_EQ(MessageBox(ws, *c.box), c.want) << ButtonName(c.want);
    }
}

TEST(MessageBoxInteractive, TheMouseClicksAButton) {
    using B = InputEvent::Button;
    using A = InputEvent::Action;
    KeyBackend backend;
    WindowSystem ws(&backend);
    ASSERT_TRUE(ws.RegisterClass(WindowClass{"UNTEN", DefWindowProc}));
    ws.CreateWindow(CreateParams{"UNTEN", "", style::Visible, Rect{0, 0, 1024, 768}});
    ws.Compose();  // the box is laid out on the frame
    WindowSystem::BoxLayout layout = ws.LayoutBox(kChoice);
    // Fatal on failure, because at() indexes this list with 0 to 2.
    ASSERT_EQ(layout.buttons.size(), 3u);
    auto at = [&](int button, A action) {
        const CellRect& b = layout.buttons[size_t(button)];
        // Cells are 8 by 16 pixels. A button at column 50, row 25 is hit at (420, 408), which is
        // column 52 at half the row's height, so the point lies in the button's third cell.
        return InputEvent::MouseAt(b.col * 8 + 20, b.row * 16 + 8, B::Left, action);
    };
    struct Case {
        std::vector<InputEvent> input;
        BoxButton want;
    } cases[] = {
        {{at(1, A::Press), at(1, A::Release)}, BoxButton::Retry},
        {{at(2, A::DoubleClick), at(2, A::Release)}, BoxButton::Ignore},
        // Released off the button: nothing is taken, but the focus moved.
        {{at(2, A::Press), at(0, A::Release), InputEvent::KeyPress(vk::Return)}, BoxButton::Ignore},
        {{InputEvent::MouseAt(0, 0, B::Left, A::Press),
          InputEvent::MouseAt(0, 0, B::Left, A::Release), InputEvent::KeyPress(vk::Return)},
         BoxButton::Abort},
    };
    // The window system is shared here, so every case must bring enough input to close its box.
    // The focus starts anew each time: the last case gets Abort although the one before moved it
    // to Ignore.
    for (const Case& c : cases) {
        backend.input.assign(c.input.begin(), c.input.end());
        EXPECT_EQ(MessageBox(ws, kChoice), c.want) << ButtonName(c.want);
    }
}

TEST(MessageBoxInteractive, TheBoxIsDrawnWhileOpenAndTheQuitMessageIsKept) {
    KeyBackend backend;
    WindowSystem ws(&backend);
    // No input at all: the wait ends in a quit message, which closes the box with its default.
    EXPECT_EQ(MessageBox(ws, kQuestion), BoxButton::Yes);
    std::string screen;
    // The rows are joined without separators, which is enough to find text that stands within one
    // row.
    for (const Cell& c : backend.shown.cells) screen += char(c.ch);
    EXPECT_NE(screen.find("Programm verlassen?"), std::string::npos);
    EXPECT_NE(screen.find("[ Ja ]"), std::string::npos);
    EXPECT_NE(screen.find("[ Nein ]"), std::string::npos);
    Msg m;
    EXPECT_FALSE(ws.GetMessage(m));  // the quit that ended the box waits for the program
    ws.Present(true);
    // Without this the second frame would be appended to the first, and the question would still
    // be found.
    screen.clear();
    for (const Cell& c : backend.shown.cells) screen += char(c.ch);
    EXPECT_EQ(screen.find("Programm verlassen?"), std::string::npos);
}

}  // namespace
}  // namespace vel::platform

/*
 * Feeds script text and script files to the parser and checks the commands or the error message
 * that come back. A successful parse fills a Script with a list of commands in text order; a
 * failed one gives a message that begins with the line number. The drop test goes one step further
 * and hands the parsed script to a ScriptRunner, which turns the commands into input one frame at
 * a time. The tests share no state.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/app/Script.h"
#include "engine/app/ScriptRunner.h"
#include "engine/director/Director.h"
#include "support/TestSupport.h"

using engine::Script;
using Kind = engine::ScriptCommand::Kind;

TEST(Script, ParsesEveryCommandWithCommentsAndBlankLines) {
    const char* text =
        "# a demo\n"
        "wait 1.5\n"
        "wait 30 frames\n"
        "\n"
        "tap 384 800   # the first tile\n"
        "press 10 20 1\n"
        "move 11.5 21\n"
        "release 12 22 1\n"
        "drag 100 100 300 300 0.5\n"
        "pinch 384 800 1.5 0.4\n"
        "key back\n"
        "key menu\n"
        "screenshot shots/a.png\n"
        "background\n"
        "foreground\n"
        "say  the picture\tis saved  # not this\n"
        "quit";
    // The last line, "quit", has no newline after it, so the parser must also accept a final line
    // that ends with the text.
    Script s;
    std::string error;
    ASSERT_TRUE(Script::parse(text, s, error)) << error;
    const Kind kinds[] = {Kind::Wait,       Kind::Wait,       Kind::Tap,        Kind::Press,   Kind::Move,
                          Kind::Release,    Kind::Drag,       Kind::Pinch,      Kind::KeyBack, Kind::KeyMenu,
                          Kind::Screenshot, Kind::Background, Kind::Foreground, Kind::Say,     Kind::Quit};
    // This must stop the test on a mismatch, since the checks below index into commands by
    // position.
    ASSERT_EQ(s.commands.size(), std::size(kinds));
    for (size_t i = 0; i < std::size(kinds); ++i) {
        EXPECT_EQ(s.commands[i].kind, kinds[i]) << i;
    }
    EXPECT_FLOAT_EQ(s.commands[0].seconds, 1.5f);
    EXPECT_EQ(s.commands[1].frames, 30);
    EXPECT_EQ(s.commands[2].line, 5);
    EXPECT_EQ(s.commands[3].finger, 1);
    EXPECT_FLOAT_EQ(s.commands[4].x, 11.5f);
    EXPECT_FLOAT_EQ(s.commands[6].x2, 300);
    EXPECT_FLOAT_EQ(s.commands[6].seconds, 0.5f);
    EXPECT_FLOAT_EQ(s.commands[7].scale, 1.5f);
    EXPECT_EQ(s.commands[10].file, "shots/a.png");
    // The blanks after the command word and before the # are dropped, and the tab within the text
    // comes back as a space.
    EXPECT_EQ(s.commands[13].file, "the picture is saved");
}

TEST(Script, BadLinesAreNamedWithTheirNumber) {
    // Several rows sit just past a limit: 216001 frames and 3600.5 seconds are refused, while the
    // load test accepts 216000 and 3600. Others, such as 1e40, do not fit a float at all.
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"jump 1 2", "line 1: unknown command"},
        {"wait\n", "line 1: wait needs"},
        {"wait -1", "line 1: wait needs"},
        {"wait x frames", "line 1: wait needs a frame count"},
        {"wait 2147483647 frames", "line 1: wait needs a frame count"},
        {"wait 216001 frames", "line 1: wait needs a frame count"},
        {"wait 1e30", "line 1: wait needs seconds"},
        {"wait 3600.5", "line 1: wait needs seconds"},
        {"drag 1 2 3 4 1e30", "line 1: expected: drag"},
        {"pinch 1 2 2 4000", "line 1: expected: pinch"},
        {"\n\ntap 1", "line 3: expected: x y"},
        {"tap 1 2 3 4", "line 1: expected: x y"},
        {"press 1 2 10", "line 1: expected: x y"},
        {"tap 1e40 2", "line 1: expected: x y"},
        {"drag 1 2 3 4", "line 1: expected: drag"},
        {"pinch 1 2 0 1", "line 1: expected: pinch"},
        {"key home", "line 1: expected: key back"},
        {"screenshot", "line 1: expected: screenshot FILE"},
        {"say # nothing", "line 1: expected: say TEXT"},
        {"quit now", "line 1: this command takes no arguments"},
    };
    for (const auto& c : cases) {
        Script s;
        std::string error;
        EXPECT_FALSE(Script::parse(c.text, s, error)) << c.text;
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test and the table may leave out the end of a message.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << " -> " << error;
    }
}

TEST(Script, LoadReadsOnlyBoundedRegularFiles) {
    testsupport::TempDir dir;
    testsupport::writeFile(dir.file("ok.txt"), "wait 3600\nwait 216000 frames\nquit\n");
    // Files of nothing but newlines are valid scripts without commands, so size alone decides:
    // kMaxBytes loads, one byte more does not.
    testsupport::writeFile(dir.file("big.txt"), std::string(Script::kMaxBytes + 1, '\n'));
    testsupport::writeFile(dir.file("limit.txt"), std::string(Script::kMaxBytes, '\n'));
    const struct {
        std::string path;
        bool ok;
        const char* message;
    } cases[] = {
        {dir.file("ok.txt"), true, ""},
        {dir.file("limit.txt"), true, ""},
        {dir.file("big.txt"), false, "larger than 1 MiB"},
        {"/dev/zero", false, "larger than 1 MiB"},
        {dir.path(), false, "is a folder"},
        {dir.file("missing.txt"), false, "cannot read the script"},
    };
    // Reading /dev/zero never comes to an end, so that row returns only if the load stops by
    // itself once past the limit.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        Script s;
        std::string error;
        EXPECT_EQ(Script::load(c.path, s, error), c.ok);
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

// A dropped file's name is the rest of its line (spaces kept, a comment not); the runner hands it back for the
// frame it falls on, with the input of that frame.
TEST(Script, DropTakesTheRestOfTheLineAndComesBackWithItsFrame) {
    Script s;
    std::string error;
    ASSERT_TRUE(Script::parse("drop  /tmp/my photos/a b.jpg  # the second\nwait 1 frames\ndrop c.png", s, error))
        << error;
    // The wait between the two drops is a command too, which makes three.
    ASSERT_EQ(s.commands.size(), 3u);
    EXPECT_EQ(s.commands[0].kind, Kind::Drop);
    EXPECT_EQ(s.commands[0].file, "/tmp/my photos/a b.jpg");
    EXPECT_FALSE(Script::parse("tap 1 2\ndrop", s, error));
    EXPECT_EQ(error, "line 2: expected: drop FILE");

    // The same Script is filled again after a failed parse; the runner below must see these four
    // commands and nothing left from before.
    ASSERT_TRUE(Script::parse("drop a.jpg\ndrop b.jpg\nwait 1 frames\ndrop c.png", s, error));
    engine::Director director;
    engine::WindowInput input(director);
    engine::ScriptRunner runner(s);
    // Both drops stand before the wait, so they fall on the first frame together. The one-frame
    // wait moves c.png to the second, which also uses up the script.
    EXPECT_EQ(runner.beginFrame(input).drops, (std::vector<std::string>{"a.jpg", "b.jpg"}));
    EXPECT_EQ(runner.beginFrame(input).drops, std::vector<std::string>{"c.png"});
    EXPECT_TRUE(runner.isFinished());
}

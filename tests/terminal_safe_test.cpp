// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "report_run.h"
#include "test_support.h"
#include "text/terminal_safe_buffer.h"

namespace bootlens {
namespace {

namespace fs = std::filesystem;

// Escaping works byte by byte with upper-case hex digits. U+009B is well-formed UTF-8 but a
// control character, so both its bytes are escaped. A backslash already in the text passes
// unchanged, so the output cannot be turned back into the input without ambiguity.
TEST(TerminalSafe, ControlBytesAndMalformedTextAreEscaped) {
  struct Case {
    // Some literals are built in pieces: a hex escape swallows following hex digits, so the 2
    // after \x9b must start a new literal, and a NUL has to be appended because construction from
    // a literal stops there.
    std::string text;
    std::string shown;
  } cases[] = {
      {"plain text, 42 % \\EFI\\BOOT\tand a tab\n", "plain text, 42 % \\EFI\\BOOT\tand a tab\n"},
      {"Ünïcödé 文件 😀", "Ünïcödé 文件 😀"},
      {"esc\x1b[31mred", "esc\\x1B[31mred"},
      {"bell\x07, cr\r, nul" + std::string(1, '\0'), "bell\\x07, cr\\x0D, nul\\x00"},
      {"del\x7f", "del\\x7F"},
      {"c1 csi \xc2\x9b"
       "2J",
       "c1 csi \\xC2\\x9B2J"},               // U+009B
      {"nbsp \xc2\xa0.", "nbsp \xc2\xa0."},  // U+00A0, the first after the C1 range
      {"stray \x80\xbf", "stray \\x80\\xBF"},
      {"latin-1 caf\xe9!", "latin-1 caf\\xE9!"},
      {"overlong \xc0\xaf \xe0\x80\xaf", "overlong \\xC0\\xAF \\xE0\\x80\\xAF"},
      {"surrogate \xed\xa0\x80", "surrogate \\xED\\xA0\\x80"},
      {"past U+10FFFF \xf4\x90\x80\x80", "past U+10FFFF \\xF4\\x90\\x80\\x80"},
      {"cut \xe6\x96 off", "cut \\xE6\\x96 off"},
      {"cut at the end \xf0\x9f\x98", "cut at the end \\xF0\\x9F\\x98"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(TerminalSafeText(c.text), c.shown);
  }
}

TEST(TerminalSafe, ASequenceSplitBetweenWritesStaysWhole) {
  std::ostringstream target;
  {
    // A second stream over the same buffer carries the filter, so target can be inspected directly
    // once the scope has closed both.
    std::ostream stream(target.rdbuf());
    TerminalSafeStream safe(stream);
    const std::string text = "文\x1b";
    // The character is the three bytes E6 96 87, so it arrives in three flushed writes. An
    // unfinished sequence has to be held back across the flush, or its first byte would be escaped
    // as malformed.
    for (char byte : text)
      stream << byte << std::flush;
  }
  EXPECT_EQ(target.str(), "文\\x1B");
}

TEST(TerminalSafe, TheProgramsOwnControlSequencesPassAsTheyAre) {
  std::ostringstream target;
  {
    std::ostream stream(target.rdbuf());
    TerminalSafeStream safe(stream);
    // The same ESC byte passes when sent this way and is escaped when it comes through the stream
    // operator. The expected string also checks that both kinds of output stay in order.
    PutTerminalControl(stream, "\r");
    stream << "copying /a\x1b[2Jb";
    PutTerminalControl(stream, "\033[K");
  }
  EXPECT_EQ(target.str(), "\rcopying /a\\x1B[2Jb\033[K");
  // Without the filter the sequence is written all the same.
  std::ostringstream plain;
  PutTerminalControl(plain, "\r\033[K");
  EXPECT_EQ(plain.str(), "\r\033[K");
}

// Names an ext4 volume holds, made by mke2fs: the listing and the copy print them escaped,
// and the copy keeps them byte for byte.
TEST(TerminalSafe, HostileFileNamesReachNoTerminal) {
  if (!test::HaveTool("mke2fs"))
    GTEST_SKIP() << "mke2fs is not installed";
  test::TempDir dir;
  // A set makes the final comparison independent of the order in which the directory is listed.
  const std::set<std::string> names = {"esc\x1b]0;title\x07", "clear\x1b[2J",
                                       "c1\xc2\x9b"
                                       "1m",
                                       "latin-1 caf\xe9", "plain.txt"};
  fs::create_directory(dir.path() / "tree");
  for (const std::string& name : names)
    std::ofstream(dir.path() / "tree" / name) << "x";
  const fs::path image = dir.path() / "names.img";
  // The -d option fills the new file system from the directory, so nothing has to be mounted.
  ASSERT_EQ(test::RunCommand("mke2fs -q -t ext4 -d '" + (dir.path() / "tree").string() + "' '" +
                             image.string() + "' 8M"),
            0);
  fs::create_directory(dir.path() / "out");
  for (const std::string& command :
       {"--files 0 '" + image.string() + "'",
        "--extract 0 --to '" + (dir.path() / "out").string() + "' '" + image.string() + "'"}) {
    SCOPED_TRACE(command);
    const test::ReportRun run = test::Report(command);
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string printed = run.text + run.err;
    EXPECT_TRUE(std::none_of(printed.begin(), printed.end(), [](char c) {
      // Where char is signed, a byte such as 0xE9 would be negative and pass for a control byte
      // without this cast.
      const auto byte = static_cast<unsigned char>(c);
      return (byte < 0x20 && c != '\n') || byte == 0x7F;
    })) << printed;
    // The check above lets bytes from 0x80 upwards through, so the encoded C1 control needs its
    // own search.
    EXPECT_EQ(printed.find("\xc2\x9b"), std::string::npos);
    // The doubled backslashes stand for the printed escape, so \x1B is looked for as four visible
    // characters.
    for (const std::string shown : {"/esc\\x1B]0;title\\x07", "/clear\\x1B[2J", "/c1\\xC2\\x9B1m",
                                    "/latin-1 caf\\xE9", "/plain.txt"}) {
      EXPECT_NE(run.text.find(shown), std::string::npos) << shown;
    }
  }
  std::set<std::string> copied;
  for (const auto& entry : fs::directory_iterator(dir.path() / "out")) {
    // mke2fs creates lost+found itself, so it is not among the names written above.
    if (entry.path().filename() != "lost+found")
      copied.insert(entry.path().filename().string());
  }
  EXPECT_EQ(copied, names);
}

}  // namespace
}  // namespace bootlens

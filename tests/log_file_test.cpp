// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <clocale>
#include <csignal>
#include <cstdlib>
#include <fstream>

#include "app/log_command.h"
#include "app/main_form.h"
#include "app/memory_view.h"
#include "logfile/log_file_name.h"
#include "logfile/short_date_pattern.h"
#include "logfile/write_log_file.h"
#include "test_disk_image.h"
#include "test_support.h"
#include "text/memory_pane.h"

namespace bootlens {
namespace {

// Takes the date as people write it: the C library counts years from 1900 and months from zero, so
// 2026 and 12 are stored as 126 and 11. The fields not set here stay zero, so mktime reads the
// time as standard time.
std::tm LocalTime(int year, int month, int day, int hour, int minute, int second) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  std::mktime(&t);  // fills in the weekday
  return t;
}

// --- The name ---------------------------------------------------------------------------------

TEST(LogFileName, DatePatternsOfTheCLibraryBecomeShortDatePatterns) {
  // Each pair holds a strftime format and the pattern expected for it. The Japanese pattern is
  // split before its dd because a hex escape takes in every hex digit that follows, and d is one.
  const std::pair<const char*, const char*> cases[] = {
      {"%m/%d/%y", "MM/dd/yy"},                  // C, POSIX
      {"%d.%m.%Y", "dd.MM.yyyy"},                // de_DE
      {"%d/%m/%Y", "dd/MM/yyyy"},                // fr_FR
      {"%Y-%m-%d", "yyyy-MM-dd"},                // sv_SE, hu_HU
      {"%D", "MM/dd/yy"},                        //
      {"%F", "yyyy-MM-dd"},                      //
      {"%-d.%-m.%Y", "d.M.yyyy"},                // unpadded day and month
      {"%e %b %Ey", "d MMM yy"},                 // modifiers change no field
      {"%A, %d de %B", "dddd, dd 'd''e' MMMM"},  // literal letters are quoted
      {"%Y\xE5\xB9\xB4%m\xE6\x9C\x88%d\xE6\x97\xA5",
       "yyyy\xE5\xB9\xB4MM\xE6\x9C\x88"
       "dd\xE6\x97\xA5"},  // ja_JP
      {"%H:%d", ":dd"},    // a time field has no place in a date
  };
  for (const auto& [c_format, pattern] : cases)
    EXPECT_EQ(ShortDatePatternFromStrftime(c_format), pattern) << c_format;
}

// A slash cannot stand in a file name, so those of the pattern come out as hyphens, while dots
// stay. Quoted text is copied without its quotes: in 2027 the pattern d 'de' yyyy'/' gives "4 de
// 2027-".
TEST(LogFileName, SizeDateInItsPatternAndTime) {
  const std::tm december = LocalTime(2026, 12, 14, 16, 28, 5);
  // Day, month, hour, minute and second all have one digit here, which makes padding visible: the
  // month is 03 under MM and 3 under M, while the time is 09.05.07 under each pattern.
  const std::tm morning = LocalTime(2027, 3, 4, 9, 5, 7);
  struct Case {
    uint32_t size;
    const char* pattern;
    std::tm time;
    const char* name;
  } cases[] = {
      {953, "M/d/yyyy", december, "953 MB Date12-14-2026 Time 16.28.05.txt"},
      {953, "dd.MM.yyyy", december, "953 MB Date14.12.2026 Time 16.28.05.txt"},
      {0, "MM/dd/yy", morning, "0 MB Date03-04-27 Time 09.05.07.txt"},
      {4294967295u, "yyyy-M-d", morning, "4294967295 MB Date2027-3-4 Time 09.05.07.txt"},
      {7, "d 'de' yyyy'/'", morning, "7 MB Date4 de 2027- Time 09.05.07.txt"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(LogFileName(c.size, c.pattern, c.time), c.name) << c.pattern;
}

// Switches LC_TIME for the life of the object.
class ScopedTimeLocale {
 public:
  // A null name only asks for the current locale. The answer is copied into a string before the
  // switch, because the next setlocale call may overwrite the buffer it points to.
  explicit ScopedTimeLocale(const char* name) : former_(std::setlocale(LC_TIME, nullptr)) {
    // setlocale returns null for a locale that is not installed and then changes nothing, so ok()
    // must be asked before relying on the switch.
    ok_ = std::setlocale(LC_TIME, name) != nullptr;
  }
  // The locale belongs to the whole process, so leaving it switched would change the dates that
  // later tests see.
  ~ScopedTimeLocale() { std::setlocale(LC_TIME, former_.c_str()); }
  bool ok() const { return ok_; }

 private:
  std::string former_;
  bool ok_ = false;
};

TEST(LogFileName, FollowsTheShortDateOfTheLocale) {
  const std::tm time = LocalTime(2026, 12, 14, 16, 28, 5);
  {
    ScopedTimeLocale c("C");
    ASSERT_TRUE(c.ok());
    EXPECT_EQ(LogFileName(953, LocaleShortDatePattern(), time),
              "953 MB Date12-14-26 Time 16.28.05.txt");
  }
  // scripts/bootstrap generates de_DE.UTF-8; elsewhere, what nl_langinfo(D_FMT) gives for it.
  std::string german_pattern = ShortDatePatternFromStrftime("%d.%m.%Y");
  {
    // The pattern is read while the locale is switched, and the name is built after it is
    // restored: the pattern alone carries the locale's choice. Without an installed de_DE the
    // pattern set above stays, and the expected name is the same either way.
    ScopedTimeLocale german("de_DE.UTF-8");
    if (german.ok())
      german_pattern = LocaleShortDatePattern();
  }
  EXPECT_EQ(LogFileName(953, german_pattern, time), "953 MB Date14.12.2026 Time 16.28.05.txt");
}

// --- The file ---------------------------------------------------------------------------------

struct Panes {
  // The partition panes are handed over by address, so the result must not outlive this object.
  LogPanes Log() const {
    return {mbr_hex, {&part[0], &part[1], &part[2], &part[3]}, result1, result2, messages};
  }
  MemoryPane mbr_hex, part[4], result1, result2, messages;
};

// Fixes the clock and the date pattern, the parts of the file name that would otherwise depend on
// the machine and the moment. Only the folder is left to the caller.
LogFileSettings FixedSettings(const std::filesystem::path& directory) {
  LogFileSettings settings;
  settings.directory = directory;
  settings.local_time = [] { return LocalTime(2026, 12, 14, 16, 28, 5); };
  settings.short_date_pattern = "M/d/yyyy";
  return settings;
}

// Holds only for a size of 953 together with FixedSettings: the pattern M/d/yyyy gives 12/14/2026,
// and the slashes become hyphens. A test that passes another size must expect another name.
constexpr const char* kFixedName = "953 MB Date12-14-2026 Time 16.28.05.txt";

std::string FileText(const std::filesystem::path& path) {
  const auto bytes = test::ReadFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

// Sorted because a directory iterator promises no order. Subfolders are listed by name too but not
// entered, so comparing with a single name also proves that nothing was left beside the log.
std::vector<std::string> FolderNames(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(WriteLogFile, ExactBytes) {
  test::TempDir dir;
  Panes p;
  p.mbr_hex.Append("000 - AA");
  p.mbr_hex.Append("010 - BB");
  p.part[0].Append("p1 a");
  p.part[0].Append("p1 b");
  p.result1.Append("r1");
  p.messages.Append("Messages :");
  std::vector<std::string> boxes;
  // The blanks around the comment are deliberate: the first line of the file must keep them.
  const LogFileOutcome outcome = WriteLogFile(
      "  my disk  ", p.Log(), 953, [&](const std::string& m) { boxes.push_back(m); },
      FixedSettings(dir.path()));

  EXPECT_TRUE(outcome.written);
  EXPECT_EQ(outcome.file_name, kFixedName);
  EXPECT_EQ(boxes, std::vector<std::string>{"LOG-File created !"});
  // A filled partition pane gives its heading, a blank line and its lines; an empty one gives a
  // single line ending in "empty". The all-clear sentence comes last because the messages pane
  // holds one line, fewer than three.
  EXPECT_EQ(FileText(dir.path() / kFixedName),
            "  my disk  \r\n"
            "\r\n"
            "Master Boot Record :\r\n"
            "\r\n"
            "000 - AA\r\n"
            "010 - BB\r\n"
            "\r\n"
            "\r\n"
            "Partition 1 :\r\n"
            "\r\n"
            "p1 a\r\n"
            "p1 b\r\n"
            "\r\n"
            "\r\n"
            "Partition 2 :  empty\r\n"
            "\r\n"
            "\r\n"
            "Partition 3 :  empty\r\n"
            "\r\n"
            "\r\n"
            "Partition 4 :  empty\r\n"
            "\r\n"
            "\r\n"
            "\r\n"
            "r1\r\n"
            "\r\n"
            "\r\n"
            "\r\n"
            "Messages :\r\n"
            "No invalid dependencies detected.\r\n");
  EXPECT_EQ(FolderNames(dir.path()), std::vector<std::string>{kFixedName});
}

// A comment given on the command line may hold line breaks; the file's lines never do.
TEST(WriteLogFile, LineBreaksInsideALineBecomeBlanks) {
  test::TempDir dir;
  Panes p;
  p.result1.Append("pane\nline");
  // Each run of line breaks turns into one blank, whatever its length: the two breaks before
  // "third" give one, and the carriage return at the end gives the blank that closes the line. A
  // null callback means no message box is wanted.
  WriteLogFile("first\r\nsecond\n\nthird\r", p.Log(), 953, nullptr, FixedSettings(dir.path()));
  const std::string text = FileText(dir.path() / kFixedName);
  EXPECT_EQ(text.rfind("first second third \r\n", 0), 0u) << text;
  EXPECT_NE(text.find("\r\npane line\r\n"), std::string::npos);
  size_t bare = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // A break counts as bare when its partner is missing: a carriage return without a line feed
    // after it, or a line feed without a carriage return before it. The index tests come first to
    // keep the look at the neighbour inside the text.
    const bool lone_cr = text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n');
    const bool lone_lf = text[i] == '\n' && (i == 0 || text[i - 1] != '\r');
    bare += lone_cr || lone_lf ? 1 : 0;
  }
  EXPECT_EQ(bare, 0u);
}

TEST(WriteLogFile, AllClearOnlyUnderThreeMessageLines) {
  test::TempDir dir;
  for (int lines = 0; lines <= 4; ++lines) {
    Panes p;
    for (int i = 0; i < lines; ++i)
      p.messages.Append("finding " + std::to_string(i));
    // Each round writes to the same name, so the text read back is that of this round only. The
    // sentence is expected for 0, 1 and 2 lines and must be absent for 3 and 4.
    WriteLogFile("", p.Log(), 953, nullptr, FixedSettings(dir.path()));
    const std::string text = FileText(dir.path() / kFixedName);
    const std::string all_clear = "No invalid dependencies detected.\r\n";
    // The length is compared first because the subtraction is unsigned: for a shorter text it
    // would wrap round, and compare would throw.
    const bool ends_with_all_clear =
        text.size() >= all_clear.size() &&
        text.compare(text.size() - all_clear.size(), all_clear.size(), all_clear) == 0;
    EXPECT_EQ(ends_with_all_clear, lines < 3) << lines << " lines";
  }
}

TEST(WriteLogFile, SameNameIsReplacedByTheNewLog) {
  test::TempDir dir;
  Panes p;
  WriteLogFile("first", p.Log(), 953, nullptr, FixedSettings(dir.path()));
  WriteLogFile("second", p.Log(), 953, nullptr, FixedSettings(dir.path()));
  EXPECT_EQ(FolderNames(dir.path()), std::vector<std::string>{kFixedName});
  EXPECT_EQ(FileText(dir.path() / kFixedName).substr(0, 8), "second\r\n");
}

// Lowers the largest file this process may write, as a full disk would stop it.
class FileSizeLimit {
 public:
  // The limit and the signal action belong to the whole process, so keep the object's life short
  // and let nothing else write files meanwhile.
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &former_);
    former_handler_ = std::signal(SIGXFSZ, SIG_IGN);  // a write then fails with EFBIG
    rlimit lowered = former_;
    // Only the soft limit is lowered. The hard limit stays as it was, since a process without
    // privileges could not raise it again in the destructor.
    lowered.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &lowered);
  }
  ~FileSizeLimit() {
    // The limit goes back before the signal action. In the other order a write in between could
    // still meet the low limit and end the process, which is what SIGXFSZ does by default.
    setrlimit(RLIMIT_FSIZE, &former_);
    std::signal(SIGXFSZ, former_handler_);
  }

 private:
  rlimit former_{};
  void (*former_handler_)(int) = nullptr;
};

TEST(WriteLogFile, FailedWriteLeavesTheFormerFileAndNothingElse) {
  test::TempDir dir;
  const auto target = dir.path() / kFixedName;
  std::ofstream(target, std::ios::binary) << "former log\r\n";
  Panes p;
  // Twenty lines of 63 characters and their line ends make 1300 bytes, well above the 256 allowed
  // below.
  for (int i = 0; i < 20; ++i)
    p.mbr_hex.Append("a line of the hex dump that makes the log longer than the limit");
  std::vector<std::string> boxes;
  const auto box = [&](const std::string& m) { boxes.push_back(m); };

  LogFileOutcome outcome;
  {
    // The inner scope lifts the limit before the checks, which may themselves print to a file.
    FileSizeLimit limit(256);
    outcome = WriteLogFile("new", p.Log(), 953, box, FixedSettings(dir.path()));
  }
  EXPECT_FALSE(outcome.written);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].rfind("LOG-File not created !\n", 0), 0u) << boxes[0];
  EXPECT_NE(boxes[0].find(target.string()), std::string::npos) << boxes[0];
  EXPECT_NE(boxes[0].find("File too large"), std::string::npos) << boxes[0];
  EXPECT_EQ(FileText(target), "former log\r\n");
  // No partly written file may remain beside the former log either.
  EXPECT_EQ(FolderNames(dir.path()), std::vector<std::string>{kFixedName});
}

TEST(WriteLogFile, UnwritableTargetsAreReportedByName) {
  test::TempDir dir;
  Panes p;
  std::vector<std::string> boxes;
  const auto box = [&](const std::string& m) { boxes.push_back(m); };

  // A directory holds the name: it stays, and the new log is not left beside it.
  std::filesystem::create_directories(dir.path() / kFixedName / "inside");
  EXPECT_FALSE(WriteLogFile("", p.Log(), 953, box, FixedSettings(dir.path())).written);
  EXPECT_TRUE(std::filesystem::exists(dir.path() / kFixedName / "inside"));
  EXPECT_EQ(FolderNames(dir.path()), std::vector<std::string>{kFixedName});

  // The folder does not exist.
  EXPECT_FALSE(WriteLogFile("", p.Log(), 953, box, FixedSettings(dir.path() / "gone")).written);

  // One box for each failed call, in call order: first the name taken by a directory, then the
  // missing folder.
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_NE(boxes[0].find((dir.path() / kFixedName).string()), std::string::npos) << boxes[0];
  EXPECT_NE(boxes[1].find((dir.path() / "gone" / kFixedName).string()), std::string::npos);
  EXPECT_NE(boxes[1].find("No such file or directory   2"), std::string::npos) << boxes[1];
}

// --- The button -------------------------------------------------------------------------------

// Works in `folder` for the life of the object.
class ScopedCurrentDirectory {
 public:
  // The former folder is stored before the change, as the destructor has to return to it.
  explicit ScopedCurrentDirectory(const std::filesystem::path& folder)
      : former_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  ~ScopedCurrentDirectory() { std::filesystem::current_path(former_); }

 private:
  std::filesystem::path former_;
};

TEST(ButtonLogFile, WritesTheWindowsPanesIntoTheCurrentDirectory) {
  // Three times 2048 sectors of 512 bytes make 3 MiB, the size that later opens the file name. The
  // catalogue is declared first so that it is active when the form starts and outlives it.
  ScopedActiveCatalogue catalogue(test::CatalogueOf({test::ScriptedDrive(
      test::MbrDisk({{.type = 0x83, .start = 2048, .size = 3 * 2048}}, 8192))}));
  MemoryView view;
  view.SetComment("  spaces kept ");
  MainForm form(view);
  form.FormCreate();
  ASSERT_EQ(form.PartitionOneSizeMiB(), 3);

  test::TempDir dir;
  {
    // The scope ends before the temporary folder is destroyed, so the process is never left
    // standing in a removed directory.
    ScopedCurrentDirectory here(dir.path());
    form.ButtonLogFileClick();
  }
  const std::vector<std::string> names = FolderNames(dir.path());
  ASSERT_EQ(names.size(), 1u);
  // The button uses the real clock and the locale's date, so only the size in front and the
  // extension at the end are known.
  EXPECT_EQ(names[0].rfind("3 MB Date", 0), 0u) << names[0];
  EXPECT_EQ(names[0].substr(names[0].size() - 4), ".txt");
  std::string expected;
  // The expected text is built from the window's panes after the click. That works because the box
  // "LOG-File created !" goes to the view's message list and not into the messages pane.
  ForEachLogLine("  spaces kept ", WindowLogPanes(view),
                 [&expected](std::string&& line) { expected += line + "\r\n"; });
  EXPECT_EQ(FileText(dir.path() / names[0]), expected);
  EXPECT_EQ(view.Messages().back(), "LOG-File created !");
}

}  // namespace
}  // namespace bootlens

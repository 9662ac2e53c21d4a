// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "files/destination_tree.h"
#include "test_support.h"

namespace bootlens {
namespace {

TEST(FilesNames, NamesThisSystemCannotHoldAreMadeSafe) {
  const std::string long_name = std::string(250, 'x') + "é.txt";  // 257 bytes: é is cut whole
  struct Case {
    std::string name;
    std::string safe;
  } cases[] = {
      {"plain.txt", "plain.txt"},
      {"a/b", "a_b"},
      {".", "_."},
      {"..", "_.."},
      {"", "_"},
      {"...", "..."},
      {"Ünïcödé 文件", "Ünïcödé 文件"},
      {long_name, std::string(250, 'x') + "\xC3\xA9.tx"},
      {std::string(254, 'y') + "é", std::string(254, 'y')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SafeFileName(c.name), c.safe);
    EXPECT_LE(SafeFileName(c.name).size(), 255u);
  }
}

TEST(FilesNames, ATakenNameGetsItsNumberBeforeTheExtension) {
  EXPECT_EQ(NumberedName("report.txt", 1), "report (1).txt");
  EXPECT_EQ(NumberedName("archive.tar.gz", 2), "archive.tar (2).gz");
  EXPECT_EQ(NumberedName("README", 3), "README (3)");
  EXPECT_EQ(NumberedName(".profile", 1), ".profile (1)");
  const std::string numbered = NumberedName(std::string(255, 'z'), 12);
  EXPECT_EQ(numbered.size(), 255u);
  EXPECT_TRUE(numbered.ends_with(" (12)"));
}

// Nothing in the destination is replaced: files and directories of the same name, and two
// names of the file system that become the same name here, each get their own.
TEST(FilesNames, TheTreeNeverReplacesWhatIsThere) {
  test::TempDir dir;
  std::ofstream(dir.path() / "a") << "a file where the copy wants a directory";
  std::vector<std::string> notices;
  DestinationTree tree(dir.path().string(),
                       [&](const std::string& text) { notices.push_back(text); });
  const auto a = tree.Directory("/a");
  ASSERT_TRUE(a);
  EXPECT_EQ(*a, (dir.path() / "a (1)").string());
  const auto slash = tree.CreateFile("/a/x_y");
  ASSERT_GE(slash.fd, 0);
  close(slash.fd);
  const auto same = tree.CreateFile("/a/x_y");
  ASSERT_GE(same.fd, 0);
  close(same.fd);
  EXPECT_EQ(same.path, (dir.path() / "a (1)" / "x_y (1)").string());
  const auto dots = tree.Directory("/..");
  ASSERT_TRUE(dots);
  EXPECT_EQ(*dots, (dir.path() / "_..").string());
  // The directory made for one name is not taken for another that becomes the same here.
  const auto first = tree.Directory("/.");
  const auto second = tree.Directory("/_.");
  ASSERT_TRUE(first && second);
  EXPECT_EQ(*first, (dir.path() / "_.").string());
  EXPECT_EQ(*second, (dir.path() / "_. (1)").string());
  EXPECT_EQ(tree.Directory("/."), first);
  EXPECT_GE(notices.size(), 3u);
}

}  // namespace
}  // namespace bootlens

// SPDX-License-Identifier: Apache-2.0
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "diskio/access_advice.h"
#include "test_support.h"

namespace bootlens {
namespace {

// Checks the sentence AccessAdvice gives for a path and an errno: none for errors that are not
// about rights, otherwise one that depends on the caller. The second test makes a block device
// node, asks as root in the parent and as an unprivileged user in a forked child, and brings the
// child's answer back through a pipe.
TEST(AccessAdvice, OnlyRightsGetAdvice) {
  EXPECT_EQ(AccessAdvice("/dev/sda", ENOENT), "");
  EXPECT_EQ(AccessAdvice("/dev/sda", EIO), "");
}

// The sentence depends on who asks: root refused can only be the system's own lock; a user
// is told the node's group.
TEST(AccessAdvice, NamesTheNodesGroupToAUserAndTheLockToRoot) {
  if (geteuid() != 0)
    GTEST_SKIP() << "making a device node and changing user need root";
  test::TempDir dir;
  // Like /dev, the folder lets anyone look up its nodes.
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  const std::string node = (dir.path() / "disk0").string();
  ASSERT_EQ(mknod(node.c_str(), S_IFBLK | 0660, makedev(7, 200)), 0);
  const struct group* disk = getgrnam("disk");
  const gid_t gid = disk != nullptr ? disk->gr_gid : 6;
  // Where no group is called disk, the sentence is expected to carry the number.
  const std::string group = disk != nullptr ? "disk" : "6";
  ASSERT_EQ(chown(node.c_str(), 0, gid), 0);

  EXPECT_EQ(AccessAdvice(node, EPERM),
            "Even root was refused " + node +
                ": the system itself locks the device (a security module, lockdown or a sandbox).");

  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(pipe_fds[0]);
    // The group goes first: once setuid has given up root, setgid would be refused.
    if (setgid(65534) != 0 || setuid(65534) != 0)
      _exit(2);
    const std::string advice = AccessAdvice(node, EACCES);
    const ssize_t written = write(pipe_fds[1], advice.data(), advice.size());
    _exit(written == static_cast<ssize_t>(advice.size()) ? 0 : 3);
  }
  // With its own write end open, the parent's read loop would never see the end of the data.
  close(pipe_fds[1]);
  std::string advice;
  char buffer[256];
  for (ssize_t n; (n = read(pipe_fds[0], buffer, sizeof buffer)) > 0;)
    advice.append(buffer, static_cast<size_t>(n));
  close(pipe_fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(advice, "Reading " + node + " needs membership in the group \"" + group +
                        "\" or running as root.");
}

}  // namespace
}  // namespace bootlens

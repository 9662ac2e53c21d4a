# SPDX-License-Identifier: Apache-2.0
"""Listing and copying files (bootlens-report --files, --extract) beside The Sleuth Kit's own
`fls -r` and `tsk_recover -a`, on a disk of four volumes (FAT32, NTFS, ext4, exFAT) that the
real tools filled with the same tree of a few hundred files; and the copy of a large file
beside `cat` of it from a read-only mount of the same volume: the tree's 48 MiB one, and one
of 512 MiB alone on an ext4 volume of its own.

The volumes are made in sparse files by mkfs.vfat and mtools, mkntfs and ntfs-3g, mke2fs -d,
mkfs.exfat and exfat-fuse (through a loop device), then placed into one partitioned image.
A volume whose tool cannot run here (no FUSE, no loop device) is left out and said so.
"""
import os
import shutil
import statistics
import subprocess
import tempfile
import time

MIB = 1 << 20
PATH = os.environ.get("PATH", "") + ":/usr/sbin:/sbin"
ENV = {**os.environ, "PATH": PATH}
VOLUME_MIB = 96
LARGE_MIB = 48
HUGE_MIB = 512


def sh(command, check=True):
    return subprocess.run(command, shell=True, check=check, stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL, env=ENV).returncode


def make_tree(root):
    """About 500 entries: ten folders of 30 files from empty to 96 KiB, one of 200, Unicode
    and long names, and one large file."""
    os.makedirs(root)
    for d in range(10):
        folder = os.path.join(root, f"folder {d:02d}")
        os.makedirs(folder)
        for f in range(30):
            size = (f * 3331 * (d + 1)) % (96 * 1024)
            with open(os.path.join(folder, f"file {f:03d}.bin"), "wb") as out:
                out.write(os.urandom(size))
    many = os.path.join(root, "many")
    os.makedirs(many)
    for f in range(200):
        with open(os.path.join(many, f"entry-{f:04d}.txt"), "w") as out:
            out.write(f"entry {f}\n" * (f % 7))
    with open(os.path.join(root, "Grüße, 日本語 and a rather long name for a file.txt"), "w") as out:
        out.write("unicode\n")
    with open(os.path.join(root, "large.bin"), "wb") as out:
        for _ in range(LARGE_MIB):
            out.write(os.urandom(MIB))


def fill_fat32(part, tree):
    sh(f"mkfs.vfat -F 32 '{part}'")
    return sh(f"mcopy -s -i '{part}' '{tree}'/* ::/", check=False) == 0


def fill_ext4(part, tree):
    return sh(f"mke2fs -q -F -t ext4 -d '{tree}' '{part}'", check=False) == 0


def fill_ntfs(part, tree, mount):
    sh(f"mkntfs -q -Q -F '{part}'")
    if sh(f"ntfs-3g '{part}' '{mount}'", check=False) != 0:
        return False
    try:
        return sh(f"cp -r '{tree}'/. '{mount}'/", check=False) == 0
    finally:
        sh(f"umount '{mount}'", check=False)


def fill_exfat(part, tree, mount):
    sh(f"mkfs.exfat '{part}'")
    loop = subprocess.run(["losetup", "-f", "--show", part], capture_output=True, text=True,
                          env=ENV)
    if loop.returncode != 0:
        return False
    device = loop.stdout.strip()
    try:
        if sh(f"mount.exfat-fuse '{device}' '{mount}'", check=False) != 0:
            return False
        try:
            return sh(f"cp -r '{tree}'/. '{mount}'/", check=False) == 0
        finally:
            sh(f"umount '{mount}'", check=False)
    finally:
        sh(f"losetup -d '{device}'", check=False)


def make_disk(folder):
    """The image and its volumes: [(name, number, start sector)]."""
    tree = os.path.join(folder, "tree")
    make_tree(tree)
    image = os.path.join(folder, "files.img")
    size = VOLUME_MIB * MIB
    with open(image, "wb") as f:
        f.truncate((4 * VOLUME_MIB + 2) * MIB)
    script = "label: dos\n" + "".join(f"size={VOLUME_MIB}MiB, type={t}\n" for t in ("c", "7", "83", "7"))
    subprocess.run(["sfdisk", "-q", image], input=script, text=True, check=True, env=ENV,
                   stdout=subprocess.DEVNULL)
    mount = os.path.join(folder, "mnt")
    os.makedirs(mount)
    fillers = [("FAT32", lambda p: fill_fat32(p, tree)), ("NTFS", lambda p: fill_ntfs(p, tree, mount)),
               ("ext4", lambda p: fill_ext4(p, tree)), ("exFAT", lambda p: fill_exfat(p, tree, mount))]
    volumes = []
    for number, (name, fill) in enumerate(fillers, start=1):
        start = 2048 + (number - 1) * (size // 512)
        part = os.path.join(folder, "part.img")
        with open(part, "wb") as f:
            f.truncate(size)
        if fill(part):
            sh(f"dd if='{part}' of='{image}' bs=1M seek={start * 512} oflag=seek_bytes "
               f"conv=notrunc,sparse status=none")
            volumes.append((name, number, start))
        else:
            print(f"  {name}: left out, its tool could not fill it on this machine")
        os.remove(part)
    return image, volumes, tree


def timed(argv, before=None):
    """Wall seconds and peak memory (KiB) of one run, output discarded."""
    if before:
        before()
    start = time.perf_counter()
    with open(os.devnull, "wb") as null:
        pid = os.posix_spawn(shutil.which(argv[0], path=PATH) or argv[0], argv, ENV,
                             file_actions=[(os.POSIX_SPAWN_DUP2, null.fileno(), 1),
                                           (os.POSIX_SPAWN_DUP2, null.fileno(), 2)])
        _, _, usage = os.wait4(pid, 0)
    return time.perf_counter() - start, usage.ru_maxrss


def count_files(folder):
    return sum(len(files) for _, _, files in os.walk(folder))


def side_by_side(title, commands, runs):
    """Interleaved runs of each command; median wall time and the largest peak memory."""
    times = {name: [] for name, _, _ in commands}
    peaks = {name: 0 for name, _, _ in commands}
    for _ in range(runs):
        for name, argv, before in commands:
            seconds, peak = timed(argv, before)
            times[name].append(seconds)
            peaks[name] = max(peaks[name], peak)
    ours = statistics.median(times[commands[0][0]])
    print(f"  {title}")
    for index, (name, _, _) in enumerate(commands):
        median = statistics.median(times[name])
        ratio = f"  ours {ours / median:4.2f}x of it" if index > 0 and median > 0 else ""
        print(f"    {name:<46} {median * 1000:8.1f} ms  {peaks[name] / 1024:6.1f} MiB{ratio}")
    return times


def copy_beside_cat(report, title, image, mount_options, where, name, mount, out_ours, out_peer,
                    runs):
    """`--extract WHERE:/NAME` beside cat of NAME from a read-only loop mount of the volume,
    with the image and the file both in the page cache."""
    options = ",".join(o for o in ("ro,loop", mount_options) if o)
    if sh(f"mount -o {options} '{image}' '{mount}'", check=False) != 0:
        print(f"  {title}: no read-only loop mount here")
        return

    def fresh(path):
        return lambda: (shutil.rmtree(path, ignore_errors=True), os.makedirs(path))

    try:
        sh(f"cat '{image}' '{mount}/{name}' > /dev/null")
        side_by_side(title, [
            (f"bootlens-report --extract {where}:/{name}",
             [report, "--extract", f"{where}:/{name}", "--to", out_ours, image], fresh(out_ours)),
            ("cat of it from a read-only mount",
             ["sh", "-c", f"cat '{mount}/{name}' > '{out_peer}/{name}'"], fresh(out_peer)),
        ], max(5, runs // 2))
    finally:
        sh(f"umount '{mount}'", check=False)


def run(report, runs):
    if not all(shutil.which(t, path=PATH) for t in ("fls", "tsk_recover", "mcopy", "mke2fs")):
        print("Files beside fls and tsk_recover: sleuthkit, mtools or e2fsprogs is missing")
        return
    print(f"Files beside The Sleuth Kit (medians of {runs} interleaved runs)")
    with tempfile.TemporaryDirectory() as folder:
        image, volumes, tree = make_disk(folder)
        out_ours = os.path.join(folder, "ours")
        out_peer = os.path.join(folder, "peer")

        def fresh(path):
            return lambda: (shutil.rmtree(path, ignore_errors=True), os.makedirs(path))

        for name, number, start in volumes:
            side_by_side(f"{name}: list every file", [
                ("bootlens-report --files", [report, "--files", f"p{number}", image], None),
                ("fls -r", ["fls", "-r", "-o", str(start), image], None),
            ], runs)
            side_by_side(f"{name}: copy every file out", [
                ("bootlens-report --extract", [report, "--extract", f"p{number}", "--to", out_ours,
                                               image], fresh(out_ours)),
                ("tsk_recover -a", ["tsk_recover", "-a", "-o", str(start), image, out_peer],
                 fresh(out_peer)),
            ], max(3, runs // 3))
            print(f"    files copied: ours {count_files(out_ours)}, tsk_recover "
                  f"{count_files(out_peer)}, written by the tools {count_files(tree)}")

        # One large file, bounded by the disk: beside cat of it from a read-only mount.
        mount = os.path.join(folder, "mnt")
        ext4 = [v for v in volumes if v[0] == "ext4"]
        if ext4:
            copy_beside_cat(report, f"ext4: copy the {LARGE_MIB} MiB file (page cache warm)",
                            image, f"offset={ext4[0][2] * 512},sizelimit={VOLUME_MIB * MIB}",
                            f"p{ext4[0][1]}", "large.bin", mount, out_ours, out_peer, runs)

        # A file large enough that the start of both programs no longer counts.
        huge_tree = os.path.join(folder, "huge")
        os.makedirs(huge_tree)
        with open(os.path.join(huge_tree, "huge.bin"), "wb") as out:
            for _ in range(HUGE_MIB):
                out.write(os.urandom(MIB))
        huge_image = os.path.join(folder, "huge.img")
        with open(huge_image, "wb") as out:
            out.truncate((HUGE_MIB + 128) * MIB)
        sh(f"mke2fs -q -t ext4 -d '{huge_tree}' -F '{huge_image}'")
        shutil.rmtree(huge_tree)
        copy_beside_cat(report, f"ext4: copy a {HUGE_MIB} MiB file (page cache warm)", huge_image,
                        "", "0", "huge.bin", mount, out_ours, out_peer, runs)

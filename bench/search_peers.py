# SPDX-License-Identifier: Apache-2.0
"""The search for lost partitions (bootlens-report --scan) beside `dd bs=4M of=/dev/null` and
beside the peers that search: TestDisk (`testdisk /cmd IMAGE analyze,search`) and gpart.

Images are made by the real tools (sfdisk, sgdisk, mkfs.*) into sparse files, never onto a
device, then damaged in the ways disks lose their partitions. TestDisk and gpart are
installed from Debian for this comparison only; neither is ever given a write command.
"""
import json
import os
import re
import shutil
import statistics
import subprocess
import tempfile
import time

MIB = 1 << 20
PATH = os.environ.get("PATH", "") + ":/usr/sbin:/sbin"


def sh(command):
    subprocess.run(command, shell=True, check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, env={**os.environ, "PATH": PATH})


def install_peers():
    missing = [tool for tool in ("testdisk", "gpart")
               if shutil.which(tool, path=PATH) is None]
    if not missing:
        return
    sudo = [] if os.geteuid() == 0 else ["sudo"]
    packages = {"testdisk": "testdisk", "gpart": "gpart"}
    subprocess.run([*sudo, "apt-get", "-q", "-o", "DPkg::Lock::Timeout=900", "install", "-y",
                    "--no-install-recommends", *[packages[t] for t in missing]],
                   check=False, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   env={**os.environ, "DEBIAN_FRONTEND": "noninteractive"})


def partitions(image):
    """(start, size) of every non-extended partition sfdisk reports."""
    out = subprocess.run(["sfdisk", "-J", image], capture_output=True, text=True,
                         env={**os.environ, "PATH": PATH}).stdout
    found = []
    for p in json.loads(out)["partitiontable"]["partitions"]:
        if p.get("type") not in ("5", "f", "85"):
            found.append((p["start"], p["size"]))
    return found


def format_all(image, parts, tools):
    for (start, size), mkfs in zip(parts, tools):
        part = image + ".part"
        if os.path.exists(part):
            os.remove(part)
        with open(part, "wb") as f:
            f.truncate(size * 512)
        sh(f"{mkfs} '{part}'")
        sh(f"dd if='{part}' of='{image}' bs=64K seek={start * 512} oflag=seek_bytes "
           f"conv=notrunc,sparse status=none")
        os.remove(part)


def wipe(image, first, count):
    sh(f"dd if=/dev/zero of='{image}' bs=512 seek={first} count={count} conv=notrunc "
       f"status=none")


def made_disk(path, mib, partition, tools):
    """A sparse image of `mib` MiB partitioned by the shell command `partition` (the image's
    path follows it) and formatted with `tools`; returns its path and partitions."""
    with open(path, "wb") as f:
        f.truncate(mib * MIB)
    sh(f"{partition} '{path}'")
    truth = partitions(path)
    format_all(path, truth, tools)
    return path, truth


def make_disks(folder):
    """The damaged images, each with the partitions the tools made before the damage."""
    mbr, mbr_truth = made_disk(
        os.path.join(folder, "mbr.img"), 200,
        "printf 'label: dos\\n,40M,c\\n,40M,7\\n,,5\\n,30M,83\\n,20M,82\\n,,7\\n' | "
        "sfdisk -q --no-tell-kernel",
        ["mkfs.fat -F 32", "mkntfs -q -F -Q", "mke2fs -q -F -t ext4", "mkswap", "mkfs.exfat"])
    gpt, gpt_truth = made_disk(
        os.path.join(folder, "gpt.img"), 700,
        "sgdisk -n1:2048:+40M -t1:0700 -n2:0:+60M -t2:8300 -n3:0:+30M -t3:8200 "
        "-n4:0:+320M -t4:8300 -n5:0:+200M -t5:8300",
        ["mkfs.fat -F 16", "mke2fs -q -F -t ext4", "mkswap", "mkfs.xfs -q", "mkfs.btrfs -q"])
    last = 700 * MIB // 512 - 1
    ebr = mbr_truth[2][0] - 2048
    damages = [
        ("mbr undamaged", mbr, []),
        ("mbr sector 0 zeroed", mbr, [(0, 1)]),
        ("mbr first EBR zeroed", mbr, [(ebr, 1)]),
        ("mbr first MiB wiped", mbr, [(0, 2048)]),
        ("mbr every first boot sector", mbr,
         [(0, 2048), (mbr_truth[0][0], 1), (mbr_truth[1][0], 1), (mbr_truth[2][0] + 2, 2),
          (mbr_truth[4][0], 12)]),
        ("gpt undamaged", gpt, []),
        ("gpt primary zeroed", gpt, [(1, 33)]),
        ("gpt both headers zeroed", gpt, [(0, 34), (last - 32, 33)]),
    ]
    disks = []
    for name, base, spans in damages:
        image = os.path.join(folder, name.replace(" ", "-") + ".img")
        sh(f"cp --sparse=always '{base}' '{image}'")
        for first, count in spans:
            wipe(image, first, count)
        disks.append((name, image, mbr_truth if base == mbr else gpt_truth))
    return disks


def wall(argv):
    with open(os.devnull, "wb") as null:
        start = time.perf_counter()
        subprocess.run(argv, stdout=null, stderr=null, env={**os.environ, "PATH": PATH})
        return time.perf_counter() - start


def peak_mib(argv):
    with tempfile.NamedTemporaryFile("r") as peak:
        subprocess.run(["/usr/bin/time", "-f", "%M", "-o", peak.name, *argv],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       env={**os.environ, "PATH": PATH})
        text = peak.read().strip().splitlines()
    return int(text[-1]) / 1024 if text and text[-1].isdigit() else 0


def medians(commands, runs):
    times = {name: [] for name, _ in commands}
    for _ in range(runs):
        for name, argv in commands:
            times[name].append(wall(argv))
    return {name: statistics.median(values) for name, values in times.items()}


def scan_finds(report, image):
    out = subprocess.run([report, "--scan", "--json", image], capture_output=True,
                         text=True).stdout
    return [(f["start"], f["sectors"]) for f in json.loads(out)["scan"]["found"]]


def testdisk_finds(image, folder):
    """What TestDisk's search lists, from its log: start sectors from CHS."""
    log = os.path.join(folder, "testdisk.log")
    if os.path.exists(log):
        os.remove(log)
    subprocess.run(["testdisk", "/log", "/cmd", image, "analyze,search"], cwd=folder,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   env={**os.environ, "PATH": PATH, "TERM": "dumb"})
    if not os.path.exists(log):
        return None, None
    text = open(log, errors="replace").read()
    geometry = re.findall(r"CHS (\d+) (\d+) (\d+)", text)
    heads, sectors = (int(geometry[-1][1]), int(geometry[-1][2])) if geometry else (255, 63)
    search = text.split("search_part()")[-1].split("interface_write()")
    found, written = set(), set()
    # A listed partition: its type name, then cylinder/head/sector of its first and last
    # sector and its size (MBR disks), or its first and last LBA and its size (GPT disks).
    line = re.compile(r"^\s+(?:\d+ )?(?:[*PLED] )?[A-Za-z]\S*(?: [^\d\s]\S*)*((?:\s+\d+){3,7})"
                      r"(?:\s+\[[^\]\n]*\])?\s*$", re.M)
    for part, target in ((search[0], found), (search[-1] if len(search) > 1 else "", written)):
        for m in line.finditer(part):
            numbers = [int(n) for n in m.group(1).split()]
            if len(numbers) == 7:
                c, h, s = numbers[:3]
                target.add(((c * heads + h) * sectors + s - 1, numbers[6]))
            elif len(numbers) == 3:
                target.add((numbers[0], numbers[2]))
    return sorted(found), sorted(written)


def gpart_finds(image):
    out = subprocess.run(["gpart", image], capture_output=True, text=True,
                         env={**os.environ, "PATH": PATH}).stdout
    found = []
    for m in re.finditer(r"#s\((\d+)\) s\((\d+)-(\d+)\)", out):
        if int(m.group(1)) > 0:
            found.append((int(m.group(2)), int(m.group(1)) + 1))
    return found


def score(found, truth):
    """Partitions found at their true start, and finds at no true start."""
    starts = {start for start, _ in truth}
    hits = {start for start, _ in found if start in starts}
    invented = {start for start, _ in found if start not in starts}
    return len(hits), len(invented)


def peer_table(report, runs, folder, disks):
    """Each damaged disk searched by bootlens, TestDisk and gpart."""
    print(f"\nSearch for lost partitions on {len(disks)} damaged disks made by the tools "
          f"(found at the true start / invented; seconds)")
    print(f"  {'disk':<30} {'truth':>5}  {'bootlens --scan':>18}  {'testdisk search':>18}"
          f"  {'testdisk table':>14}  {'gpart':>18}")
    totals = {"truth": 0, "scan": [0, 0, 0.0], "testdisk": [0, 0, 0.0], "table": [0, 0],
              "gpart": [0, 0, 0.0]}
    have_testdisk = shutil.which("testdisk", path=PATH) is not None
    have_gpart = shutil.which("gpart", path=PATH) is not None
    for name, image, truth in disks:
        totals["truth"] += len(truth)
        scan_time = statistics.median(wall([report, "--scan", image]) for _ in range(runs))
        hit, bad = score(scan_finds(report, image), truth)
        totals["scan"] = [totals["scan"][0] + hit, totals["scan"][1] + bad,
                          totals["scan"][2] + scan_time]
        cells = [f"{hit}/{bad} {scan_time:7.3f}"]
        if have_testdisk:
            started = time.perf_counter()
            found, written = testdisk_finds(image, folder)
            seconds = time.perf_counter() - started
            hit, bad = score(found or [], truth)
            whit, wbad = score(written or [], truth)
            totals["testdisk"] = [totals["testdisk"][0] + hit, totals["testdisk"][1] + bad,
                                  totals["testdisk"][2] + seconds]
            totals["table"] = [totals["table"][0] + whit, totals["table"][1] + wbad]
            cells += [f"{hit}/{bad} {seconds:7.3f}", f"{whit}/{wbad}"]
        else:
            cells += ["-", "-"]
        if have_gpart:
            started = time.perf_counter()
            hit, bad = score(gpart_finds(image), truth)
            seconds = time.perf_counter() - started
            totals["gpart"] = [totals["gpart"][0] + hit, totals["gpart"][1] + bad,
                               totals["gpart"][2] + seconds]
            cells.append(f"{hit}/{bad} {seconds:7.1f}")
        else:
            cells.append("-")
        print(f"  {name:<30} {len(truth):>5}  {cells[0]:>18}  {cells[1]:>18}  "
              f"{cells[2]:>14}  {cells[3]:>18}")
    print(f"  {'total':<30} {totals['truth']:>5}  "
          f"{totals['scan'][0]}/{totals['scan'][1]} {totals['scan'][2]:7.3f}  "
          f"{totals['testdisk'][0]}/{totals['testdisk'][1]} {totals['testdisk'][2]:7.3f}  "
          f"{totals['table'][0]}/{totals['table'][1]}  "
          f"{totals['gpart'][0]}/{totals['gpart'][1]} {totals['gpart'][2]:7.1f}")


def beside_dd(report, runs, folder, image):
    """A dense copy of `image` with 512 MiB of random data after it (a disk full of data), in
    the page cache, and through a read-only loop device."""
    dense = os.path.join(folder, "dense.img")
    sh(f"cp --sparse=never '{image}' '{dense}'")
    sh(f"head -c {512 * MIB} /dev/urandom >> '{dense}'")
    sh(f"cat '{dense}' > /dev/null")
    dd = ["dd", f"if={dense}", "of=/dev/null", "bs=4M", "status=none"]
    times = medians([("dd", dd), ("scan", [report, "--scan", dense]),
                     ("deep", [report, "--scan", "--deep", dense])], runs * 2)
    size = os.path.getsize(dense) / MIB
    print(f"\nSearch of a dense {size:.0f} MiB image in the page cache ({runs * 2} "
          f"interleaved runs, medians)")
    for name, label in (("dd", "dd bs=4M of=/dev/null"), ("scan", "bootlens-report --scan"),
                        ("deep", "bootlens-report --scan --deep")):
        argv = dd if name == "dd" else [report, "--scan", *(["--deep"] if name == "deep"
                                                          else []), dense]
        print(f"  {label:<32} {times[name] * 1000:8.1f} ms  {times[name] / times['dd']:5.2f}x"
              f"  {peak_mib(argv):6.1f} MiB peak")

    loop = subprocess.run(["losetup", "-r", "-f", "--show", dense], capture_output=True,
                          text=True)
    if loop.returncode == 0:
        device = loop.stdout.strip()
        try:
            sh(f"cat '{device}' > /dev/null")
            dd = ["dd", f"if={device}", "of=/dev/null", "bs=4M", "status=none"]
            times = medians([("dd", dd), ("scan", [report, "--scan", device]),
                             ("deep", [report, "--scan", "--deep", device])], runs * 2)
            print(f"\nThe same through a read-only loop device ({device})")
            for name in ("dd", "scan", "deep"):
                print(f"  {name:<32} {times[name] * 1000:8.1f} ms  "
                      f"{times[name] / times['dd']:5.2f}x")
        finally:
            subprocess.run(["losetup", "-d", device], check=False)
    else:
        print(f"\nNo loop device here: {loop.stderr.strip()}")


def sparse_image(report, runs, folder):
    """A 2 TiB sparse image holding three small partitions."""
    sparse, sparse_truth = made_disk(
        os.path.join(folder, "sparse.img"), 2 << 20,
        "sgdisk -n1:2048:+100M -t1:8300 -n2:1073741824:+100M -t2:0700 "
        "-n3:3221225472:+100M -t3:8300",
        ["mke2fs -q -F -t ext4", "mkfs.fat -F 32", "mkswap"])
    seconds = statistics.median(wall([report, "--scan", sparse]) for _ in range(runs))
    hit, bad = score(scan_finds(report, sparse), sparse_truth)
    print(f"\nA 2 TiB sparse image with {len(sparse_truth)} partitions: --scan "
          f"{seconds:.3f} s, {hit} found, {bad} invented, "
          f"{peak_mib([report, '--scan', sparse]):.1f} MiB peak (target 2 s, 64 MiB)")


def run(report, runs, parts=("peers", "dd", "sparse")):
    install_peers()
    with tempfile.TemporaryDirectory() as folder:
        disks = make_disks(folder)
        if "peers" in parts:
            peer_table(report, runs, folder, disks)
        if "dd" in parts:
            beside_dd(report, runs, folder, disks[-1][1])
        if "sparse" in parts:
            sparse_image(report, runs, folder)

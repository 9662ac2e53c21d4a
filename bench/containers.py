# SPDX-License-Identifier: Apache-2.0
"""The default search (bootlens-report --scan) of a 1 GiB disk held in a qcow2 image and in an
EnCase E01 file, beside the tools that read the same containers whole: `qemu-img convert -O raw`
into a tmpfs file and `ewfexport` to /dev/null. Also the disk map and a sector view on each
container beside the raw disk.

The disk is made by the real tools (sfdisk, mkfs.ext4 -d with 384 MiB of random data, mkfs.fat)
into a sparse file, then converted by qemu-img and ewfacquire. Runs are interleaved; the medians
are printed, with the peak resident memory of the search from /usr/bin/time -v.

usage: python3 bench/containers.py [BOOTLENS_REPORT] [RUNS]
"""
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

MIB = 1 << 20
PATH = os.environ.get("PATH", "") + ":/usr/sbin:/sbin"
ENV = {**os.environ, "PATH": PATH}


def sh(command):
    subprocess.run(command, shell=True, check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, env=ENV)


def make_disk(work):
    raw = os.path.join(work, "disk.img")
    sh(f"truncate -s 1G {raw}")
    sh(f"printf 'label: dos\\n,640M,83\\n,,c\\n' | sfdisk -q {raw}")
    content = os.path.join(work, "content")
    os.mkdir(content)
    sh(f"head -c {384 * MIB} /dev/urandom > {content}/random.bin")
    sh(f"cp -r /usr/share/doc {content}/doc")
    ext4 = os.path.join(work, "ext4.img")
    sh(f"truncate -s 640M {ext4} && mkfs.ext4 -q -F -d {content} {ext4}")
    sh(f"dd if={ext4} of={raw} bs=1M seek=1 conv=notrunc,sparse status=none")
    sh(f"rm -rf {ext4} {content}")
    sh(f"mkfs.fat -F 32 --offset {641 * 2048} {raw} {383 * 1024}")
    qcow2 = os.path.join(work, "disk.qcow2")
    sh(f"qemu-img convert -f raw -O qcow2 {raw} {qcow2}")
    sh(f"ewfacquire -u -q -c none -t {work}/disk {raw} </dev/null")
    return raw, qcow2, os.path.join(work, "disk.E01")


def timed(command):
    start = time.perf_counter()
    subprocess.run(command, shell=True, check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, env=ENV)
    return time.perf_counter() - start


def peak_mib(command):
    result = subprocess.run(f"/usr/bin/time -v {command} >/dev/null", shell=True,
                            capture_output=True, text=True, env=ENV)
    found = re.search(r"Maximum resident set size \(kbytes\): (\d+)", result.stderr)
    return int(found.group(1)) / 1024 if found else float("nan")


def main():
    report = sys.argv[1] if len(sys.argv) > 1 else "build/src/cli/bootlens-report"
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    with tempfile.TemporaryDirectory() as work, \
            tempfile.TemporaryDirectory(dir="/dev/shm") as shm:
        raw, qcow2, e01 = make_disk(work)
        target = os.path.join(shm, "x.raw")
        commands = {
            "scan raw": f"{report} --scan {raw}",
            "scan qcow2": f"{report} --scan {qcow2}",
            "scan e01": f"{report} --scan {e01}",
            "qemu-img convert qcow2": f"qemu-img convert -O raw {qcow2} {target}; rm -f {target}",
            "ewfexport e01": f"ewfexport -u -q -f raw -t - {e01} >/dev/null",
            "map raw": f"{report} --map {raw}",
            "map qcow2": f"{report} --map {qcow2}",
            "map e01": f"{report} --map {e01}",
            "sector raw": f"{report} --sector 2048 {raw}",
            "sector qcow2": f"{report} --sector 2048 {qcow2}",
            "sector e01": f"{report} --sector 2048 {e01}",
        }
        times = {name: [] for name in commands}
        for _ in range(runs):
            for name, command in commands.items():
                times[name].append(timed(command))
        medians = {name: statistics.median(values) for name, values in times.items()}
        for name, value in medians.items():
            print(f"{name:24s} {value * 1000:9.1f} ms")
        print(f"scan qcow2 / qemu-img convert: "
              f"{medians['scan qcow2'] / medians['qemu-img convert qcow2']:.2f}x")
        print(f"scan e01 / ewfexport: {medians['scan e01'] / medians['ewfexport e01']:.2f}x")
        for name in ("scan raw", "scan qcow2", "scan e01"):
            print(f"peak memory {name}: {peak_mib(commands[name]):.1f} MiB")
        print(f"load average at the end: {os.getloadavg()[0]:.1f}")


if __name__ == "__main__":
    main()

"""Benchmarks of fixsetup.exe under Wine; see scripts/bench. Figures are
medians over several runs, the program and its baselines interleaved so that
the machine's noise falls on both sides of each ratio."""

import datetime
import os
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests" / "e2e"))
import winerun  # noqa: E402

RUNS = int(os.environ.get("BENCH_RUNS", "7"))
COPY_RUNS = int(os.environ.get("BENCH_COPY_RUNS", "9"))
BIG = 256 << 20

# The same platform calls as a whole run, with constant arguments.
BARE = r'''
#include <windows.h>
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  MessageBoxA(NULL, "opening", "fixsetup", MB_ICONINFORMATION);
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\\x83\x88\x83\x82\x83\x4A.exe",
                    0, KEY_READ, &key) == ERROR_SUCCESS) {
    char buffer[264];
    DWORD type, size = sizeof buffer;
    RegQueryValueExA(key, "", NULL, &type, (BYTE*)buffer, &size);
    size = sizeof buffer;
    RegQueryValueExA(key, "Path", NULL, &type, (BYTE*)buffer, &size);
    RegCloseKey(key);
  }
#ifdef STAGED
  // The same file calls as a replacement that never loses the old file.
  SetFileAttributesA("D:\\App\\scr.pa~", FILE_ATTRIBUTE_NORMAL);
  DeleteFileA("D:\\App\\scr.pa~");
  CopyFileA("data/scr.pak", "D:\\App\\scr.pa~", FALSE);
  SetFileAttributesA("D:\\App\\scr.pak", FILE_ATTRIBUTE_NORMAL);
  MoveFileExA("D:\\App\\scr.pa~", "D:\\App\\scr.pak",
              MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
#else
  CopyFileA("data/scr.pak", "D:\\App\\scr.pak", FALSE);
#endif
  MessageBoxA(NULL, "done", "fixsetup", MB_ICONINFORMATION);
  return 0;
}
'''


def imports(exe):
    out = subprocess.run(["i686-w64-mingw32-objdump", "-p", str(exe)],
                         capture_output=True, text=True, check=True).stdout
    return [line.split("DLL Name:")[1].strip() for line in out.splitlines() if "DLL Name:" in line]


def timed(wine, command, cwd):
    """Wall seconds and peak resident KiB of one command."""
    log = wine.scratch / "time.txt"
    with open(wine.scratch / "bench.log", "ab") as out:
        start = time.perf_counter()
        subprocess.run(["/usr/bin/time", "-f", "%M", "-o", str(log), *command], cwd=cwd,
                       env=wine.env(), stdin=subprocess.DEVNULL, stdout=out, stderr=out,
                       check=True)
        seconds = time.perf_counter() - start
    return seconds, int(log.read_text().split()[-1])


def summary(values, unit, scale=1.0):
    v = [x * scale for x in values]
    return f"{statistics.median(v):.3f} {unit} (min {min(v):.3f}, max {max(v):.3f})"


def main():
    work = Path(tempfile.mkdtemp(prefix="fixsetup-bench-"))
    exe = winerun.EXE
    bare_dir = work / "bare"
    bare_dir.mkdir()
    (bare_dir / "bare.cc").write_text(BARE)
    for name, define in (("bare.exe", []), ("staged.exe", ["-DSTAGED"])):
        subprocess.run(["i686-w64-mingw32-g++", "-Os", "-fno-exceptions", "-fno-rtti",
                        "-fno-asynchronous-unwind-tables", "-mwindows", "-static-libgcc",
                        "-static-libstdc++", "-s", "-Wl,--gc-sections", *define, "-o",
                        str(bare_dir / name), str(bare_dir / "bare.cc")], check=True)

    wine = winerun.Wine(work / "prefix", work / "logs")
    rows = []
    try:
        wine.boot()
        app = work / "drive" / "App"
        app.mkdir(parents=True)
        wine.map_drive("d", work / "drive")
        wine.register(machine=winerun.registration("D:\\App"))
        program = winerun.make_kit(work / "program", b"small pack\n" * 100)
        bare = winerun.make_kit(work / "barekit", b"small pack\n" * 100)
        (bare / "fixsetup.exe").write_bytes((bare_dir / "bare.exe").read_bytes())
        staged = winerun.make_kit(work / "stagedkit", b"small pack\n" * 100)
        (staged / "fixsetup.exe").write_bytes((bare_dir / "staged.exe").read_bytes())

        size = exe.stat().st_size
        rows.append(("Size of fixsetup.exe", f"{size} bytes ({size / 1024:.1f} KiB)",
                     f"bare program: {(bare / 'fixsetup.exe').stat().st_size} bytes"))
        rows.append(("DLLs imported", ", ".join(imports(exe)), ""))

        # Whole run to Done, small pack.
        prog_t, bare_t, prog_m, bare_m = [], [], [], []
        sides = [(program, prog_t, prog_m), (bare, bare_t, bare_m)]
        for i in range(RUNS):
            # Alternating which goes first, so neither always runs warmer.
            for kit, t, m in sides if i % 2 == 0 else sides[::-1]:
                seconds, kib = timed(wine, ["wine", "fixsetup.exe"], kit)
                t.append(seconds)
                m.append(kib)
        assert (app / "scr.pak").read_bytes() == b"small pack\n" * 100
        ratios = [p / b for p, b in zip(prog_t, bare_t)]
        rows.append(("Whole run, program", summary(prog_t, "s"), ""))
        rows.append(("Whole run, bare program", summary(bare_t, "s"), ""))
        rows.append(("Whole run, program / bare", summary(ratios, "x"), "goal 1.05 or less"))
        mem = [p / b for p, b in zip(prog_m, bare_m)]
        rows.append(("Peak RSS, program", summary(prog_m, "MiB", 1 / 1024), ""))
        rows.append(("Peak RSS, bare program", summary(bare_m, "MiB", 1 / 1024), ""))
        rows.append(("Peak RSS, program / bare", summary(mem, "x"), "goal 1.05 or less"))

        # The copy of a 256 MiB pack.
        data = os.urandom(1 << 20) * (BIG >> 20)
        for kit in (program, bare, staged):
            (kit / "data" / "scr.pak").write_bytes(data)
        del data
        # The packs' own write-back must not land inside a timed run.
        os.sync()
        cp_target = work / "drive" / "cp.pak"
        prog_c, bare_c, staged_c, cp_c = [], [], [], []
        for kit in (program, bare, staged):
            timed(wine, ["wine", "fixsetup.exe"], kit)  # warm-up, not counted
        copies = [(["wine", "fixsetup.exe"], program, prog_c),
                  (["wine", "fixsetup.exe"], bare, bare_c),
                  (["wine", "fixsetup.exe"], staged, staged_c),
                  (["cp", str(program / "data" / "scr.pak"), str(cp_target)], work, cp_c)]
        for i in range(COPY_RUNS):
            # Rotated, so that no side always follows the same one's writes.
            for command, cwd, times in copies[i % 4:] + copies[:i % 4]:
                times.append(timed(wine, command, cwd)[0])
        assert (app / "scr.pak").stat().st_size == BIG
        rows.append(("256 MiB run, program", summary(prog_c, "s"), ""))
        rows.append(("256 MiB run, bare program", summary(bare_c, "s"), ""))
        rows.append(("256 MiB run, bare program staging beside the old file",
                     summary(staged_c, "s"), ""))
        rows.append(("256 MiB run, cp", summary(cp_c, "s"), "same file system"))
        rows.append(("256 MiB, program / bare",
                     summary([p / b for p, b in zip(prog_c, bare_c)], "x"), "goal 1.05 or less"))
        rows.append(("256 MiB, program / bare staging",
                     summary([p / b for p, b in zip(prog_c, staged_c)], "x"),
                     "the program's own overhead"))
        rows.append(("256 MiB, bare staging / bare",
                     summary([s / b for s, b in zip(staged_c, bare_c)], "x"),
                     "the cost of never losing the old file"))
        rows.append(("256 MiB, program / cp",
                     summary([p / c for p, c in zip(prog_c, cp_c)], "x"),
                     "distance to the physical limit"))
    finally:
        wine.shutdown()

    lines = ["| measure | median (min, max) | note |", "|---|---|---|"]
    lines += [f"| {a} | {b} | {c} |" for a, b, c in rows]
    table = "\n".join(lines)
    print(table)
    emulated = Path("/proc/sys/fs/binfmt_misc/qemu-i386").exists()
    doc = ROOT / "docs" / "benchmarks.md"
    doc.write_text(
        "# Benchmarks\n\n"
        f"Measured {datetime.date.today().isoformat()} on a machine with {os.cpu_count()} cores, "
        f"{RUNS} whole runs and {COPY_RUNS} copy runs each, program and baselines interleaved. "
        "Wine 8.0, headless, 32-bit prefix"
        + ("; Wine's 32-bit half runs under qemu-i386 on this kernel" if emulated else "") + ".\n\n"
        "The bare program is a few lines making the same platform calls with constant "
        "arguments: two MessageBoxA, the registry open, two reads and the close, one CopyFileA. "
        "Its staging variant makes the program's file calls instead: the copy beside the old "
        "file, then MoveFileExA over it.\n\n"
        + table + "\n\nRerun: `scripts/bench` (rewrites this file).\n")
    print(f"\nwrote {doc}")


if __name__ == "__main__":
    main()

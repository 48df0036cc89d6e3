"""Runs the real fixsetup.exe under Wine and reports what it did.

A 32-bit prefix with code page 932, a drive letter per case, registrations
imported with regedit, and Wine's relay trace filtered to the calls made from
the program's own image. Wine's helper processes outlive the commands and
hold inherited pipes, so every output goes to a file.
"""

import os
import re
import shutil
import signal
import struct
import subprocess
import time
from dataclasses import dataclass, field
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
EXE = ROOT / "build" / "win32" / "fixsetup.exe"
SUBKEY = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\ヨモカ.exe"
ROOTS = {"HKLM": "HKEY_LOCAL_MACHINE", "HKCU": "HKEY_CURRENT_USER"}

# The calls a case can see, the registry writes among them so that their
# absence is checked too.
TRACED = [
    "kernel32.SetDefaultDllDirectories", "user32.MessageBoxA",
    "advapi32.RegOpenKeyExA", "advapi32.RegQueryValueExA",
    "advapi32.RegCloseKey", "kernel32.SetFileAttributesA",
    "kernel32.DeleteFileA", "kernel32.CopyFileA", "kernel32.MoveFileExA",
    "advapi32.RegSetValueExA", "advapi32.RegSetValueExW",
    "advapi32.RegCreateKeyExA", "advapi32.RegCreateKeyExW",
    "advapi32.RegCreateKeyA", "advapi32.RegDeleteKeyA",
    "advapi32.RegDeleteValueA", "advapi32.RegSetValueA",
]

# (text, caption, style) of each notice, from the characters themselves.
NOTICES = {
    "Opening": ("ヨモカの修正を行います。\n起動中のアプリケーションは全て終了して下さい。",
                "修正セットアップ", 0x40),
    "NotFound": ("ヨモカが検索できません。\nヨモカがインストールされていない可能性があります。",
                 "確認", 0x40),
    "Done": ("修正個所は全て修正しました。", "作業完了", 0x40),
    "Failed": ("修正に失敗しました。", "エラー", 0x10),
}


@dataclass
class Call:
    name: str          # e.g. "MessageBoxA"
    args: list         # each a bytes (string argument) or an int


@dataclass
class Result:
    exit_code: int
    calls: list = field(default_factory=list)

    def named(self, name):
        return [c for c in self.calls if c.name == name]

    def notices(self):
        """Each MessageBoxA as the notice whose exact bytes and style it
        carries, or a description of what it was."""
        shown = []
        for c in self.named("MessageBoxA"):
            owner, text, caption, style = c.args
            kind = next((k for k, (t, cap, s) in NOTICES.items()
                         if owner == 0 and text == t.encode("cp932")
                         and caption == cap.encode("cp932") and style == s),
                        None)
            shown.append(kind or f"unknown {owner!r} {text!r} {caption!r} {style:#x}")
        return shown


def image_range(exe):
    """The program's ImageBase and SizeOfImage: Wine loads a 32-bit program at
    its ImageBase, so return addresses inside that range are its own calls."""
    data = Path(exe).read_bytes()
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    opt = pe + 24
    base = struct.unpack_from("<I", data, opt + 28)[0]
    size = struct.unpack_from("<I", data, opt + 56)[0]
    return base, base + size


def _unescape(s):
    """Decodes a relay string argument: \\xNN, \\n, \\\\, \\" as bytes."""
    out = bytearray()
    i = 0
    while i < len(s):
        c = s[i]
        if c == "\\":
            n = s[i + 1]
            if n == "x":
                out.append(int(s[i + 2:i + 4], 16))
                i += 4
                continue
            out += {"n": b"\n", "r": b"\r", "t": b"\t"}.get(n, n.encode("latin-1"))
            i += 2
            continue
        out += c.encode("latin-1")
        i += 1
    return bytes(out)


_CALL = re.compile(r'^([0-9a-f]+):[0-9a-f]+:Call (\w+)\.(\w+)\((.*)\) ret=([0-9a-f]+)$')
_LOADED = re.compile(r'^([0-9a-f]+):[0-9a-f]+:trace:loaddll:\w+ Loaded L".*\\\\fixsetup\.exe" at ')
_ARG = re.compile(r'\s*(?:([0-9a-f]+) (?:L)?"((?:[^"\\]|\\.)*)"|([0-9a-f]+))\s*(?:,|$)')


def parse_relay(log_text, image):
    """The program's own calls: made by its process (helpers such as
    explorer.exe share the log and the same image base) from its image."""
    lo, hi = image
    lines = log_text.splitlines()
    pid = next((m.group(1) for m in map(_LOADED.match, lines) if m), None)
    calls = []
    for line in lines:
        m = _CALL.match(line)
        if not m or m.group(1) != pid or not lo <= int(m.group(5), 16) < hi:
            continue
        args = []
        for a in _ARG.finditer(m.group(4)):
            if a.group(2) is not None:
                args.append(_unescape(a.group(2)))
            elif a.group(3) is not None:
                args.append(int(a.group(3), 16))
        calls.append(Call(m.group(3), args))
    return calls


def reg_file(text_lines):
    """A .reg file as regedit reads it: UTF-16LE with BOM, CRLF."""
    body = "Windows Registry Editor Version 5.00\r\n\r\n" + "\r\n".join(text_lines) + "\r\n"
    return b"\xff\xfe" + body.encode("utf-16-le")


def reg_string(s):
    return '"' + s.replace("\\", "\\\\").replace('"', '\\"') + '"'


def reg_hex(data, kind=""):
    return f"hex{kind}:" + ",".join(f"{b:02x}" for b in data)


class Wine:
    """One 32-bit prefix with code page 932, reused by every case."""

    def __init__(self, prefix, scratch):
        self.prefix = Path(prefix)
        self.scratch = Path(scratch)
        self.scratch.mkdir(parents=True, exist_ok=True)
        self.image = image_range(EXE)
        self._n = 0
        # Every Wine process of a server session must agree on the display:
        # the desktop process keeps the one it was first started with.
        self.display = None

    def env(self, relay=False):
        env = dict(os.environ)
        env.update(WINEPREFIX=str(self.prefix), WINEARCH="win32",
                   LANG="ja_JP.UTF-8", LC_ALL="ja_JP.UTF-8",
                   WINEDLLOVERRIDES="mscoree,mshtml=",
                   WINEDEBUG="+pid,+loaddll,+relay" if relay else "-all")
        env.pop("DISPLAY", None)
        if self.display:
            env["DISPLAY"] = self.display
        return env

    def _log(self, name):
        self._n += 1
        return self.scratch / f"{self._n:04d}-{name}.log"

    def command(self, args, timeout=120):
        log = self._log(Path(args[0]).name)
        with open(log, "wb") as out:
            rc = subprocess.run(args, env=self.env(),
                                stdin=subprocess.DEVNULL, stdout=out,
                                stderr=subprocess.STDOUT, timeout=timeout).returncode
        return rc, log

    def boot(self):
        if not (self.prefix / "system.reg").exists():
            rc, log = self.command(["wineboot", "-i"], timeout=600)
            assert rc == 0, log.read_text(errors="replace")
        self.command(["wineserver", "-p", "120"])
        self.import_reg(["[HKEY_CURRENT_USER\\Software\\Wine\\Debug]",
                         '"RelayInclude"=' + reg_string(";".join(TRACED))])

    def shutdown(self):
        self.command(["wineserver", "-k"])
        # The server's own exit is asynchronous; a new run must not find it.
        time.sleep(0.5)

    def restart(self, display=None):
        self.shutdown()
        self.display = display
        self.command(["wineserver", "-p", "120"])

    def import_reg(self, lines):
        path = self._log("case").with_suffix(".reg")
        path.write_bytes(reg_file(lines))
        rc, log = self.command(["wine", "regedit", "/S", str(path)])
        assert rc == 0, log.read_text(errors="replace")

    def register(self, machine=None, user=None):
        """Replaces both registrations. Each side is None (no subkey) or a
        list of value lines, e.g. ['@="D:\\\\App\\\\y.exe"', '"Path"="D:\\\\App"']."""
        lines = []
        for root in ROOTS.values():
            lines += [f"[-{root}\\{SUBKEY}]", ""]
        for root, values in (("HKLM", machine), ("HKCU", user)):
            if values is not None:
                lines += [f"[{ROOTS[root]}\\{SUBKEY}]"] + list(values) + [""]
        self.import_reg(lines)

    def map_drive(self, letter, target):
        link = self.prefix / "dosdevices" / f"{letter}:"
        if link.is_symlink() or link.exists():
            link.unlink()
        link.symlink_to(Path(target).resolve())

    def windows_path(self, unix_path):
        """Z: maps the root of the Unix file system."""
        return "Z:" + str(Path(unix_path).resolve()).replace("/", "\\")

    def start(self, kit, args=(), relay=True):
        log = self._log("fixsetup")
        out = open(log, "wb")
        proc = subprocess.Popen(["wine", str(kit / "fixsetup.exe"), *args],
                                cwd=kit, env=self.env(relay),
                                stdin=subprocess.DEVNULL, stdout=out,
                                stderr=subprocess.STDOUT)
        out.close()
        proc.log = log
        return proc

    def finish(self, proc, timeout=120):
        rc = proc.wait(timeout=timeout)
        return Result(rc, self.calls_so_far(proc))

    def run(self, kit, args=(), timeout=120):
        return self.finish(self.start(kit, args), timeout)

    def calls_so_far(self, proc):
        return parse_relay(proc.log.read_text(errors="replace"), self.image)


def make_kit(folder, pack=b"new pack\n"):
    """fixsetup.exe beside data/scr.pak, as a vendor ships it."""
    folder = Path(folder)
    (folder / "data").mkdir(parents=True, exist_ok=True)
    shutil.copyfile(EXE, folder / "fixsetup.exe")
    if pack is not None:
        (folder / "data" / "scr.pak").write_bytes(pack)
    return folder


def registration(folder, program="ヨモカ.exe"):
    """Value lines of a complete registration of `folder` (Windows text)."""
    sep = "" if folder.endswith("\\") else "\\"
    return ["@=" + reg_string(folder + sep + program), '"Path"=' + reg_string(folder)]


def kill(proc):
    os.kill(proc.pid, signal.SIGKILL)
    proc.wait()


def _xdotool(display, *args):
    env = dict(os.environ, DISPLAY=display)
    return subprocess.run(["xdotool", *args], env=env, stdin=subprocess.DEVNULL,
                          capture_output=True, text=True).stdout.split("\n")


def wait_notice(display, proc, timeout=60):
    """Waits for a notice window; returns (kind, window id), or None when the
    program ended first. Wine names the window after the caption."""
    by_caption = {cap: kind for kind, (_, cap, _) in NOTICES.items()}
    pattern = "^(" + "|".join(by_caption) + ")$"
    deadline = time.time() + timeout
    while time.time() < deadline:
        for wid in filter(None, _xdotool(display, "search", "--onlyvisible", "--name", pattern)):
            name = _xdotool(display, "getwindowname", wid)[0]
            if name in by_caption:
                return by_caption[name], wid
        if proc.poll() is not None:
            return None
        time.sleep(0.1)
    raise TimeoutError("no notice appeared")


def wait_gone(display, wid, timeout=None):
    deadline = None if timeout is None else time.time() + timeout
    while wid in _xdotool(display, "search", "--onlyvisible", "--name", "."):
        assert deadline is None or time.time() < deadline, "notice not dismissed"
        time.sleep(0.1)


def dismiss(display, wid, timeout=30):
    """Presses Enter on the notice, as a user would, and waits until it is
    gone. Keys sent to the window directly do not reach Wine."""
    _xdotool(display, "windowfocus", "--sync", wid)
    _xdotool(display, "key", "Return")
    wait_gone(display, wid, timeout)


def screenshot(display, wid, path):
    # A window is found as soon as it is mapped, before Wine has drawn it.
    time.sleep(1)
    env = dict(os.environ, DISPLAY=display)
    subprocess.run(["import", "-window", wid, str(path)], env=env, check=True,
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)


def walk_notices(wine, proc, display, on_notice, dismiss_them=True):
    """Calls on_notice(kind, window id, text, caption) for each notice as it
    appears, with the bytes the program handed to MessageBoxA decoded from
    code page 932, then dismisses it; returns the run's Result."""
    while True:
        found = wait_notice(display, proc, timeout=300)
        if found is None:
            return wine.finish(proc)
        kind, wid = found
        boxes = [c for c in wine.calls_so_far(proc) if c.name == "MessageBoxA"]
        _, text, caption, _ = boxes[-1].args
        on_notice(kind, wid, text.decode("cp932"), caption.decode("cp932"))
        if dismiss_them:
            dismiss(display, wid)
        else:
            wait_gone(display, wid)


def start_xvfb(log_path):
    """A private X display on a number Xvfb picks free; returns (name, process)."""
    log = open(log_path, "wb")
    read_end, write_end = os.pipe()
    proc = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                             "1024x768x24", "-nolisten", "tcp"], stdout=log, stderr=log,
                            stdin=subprocess.DEVNULL, pass_fds=(write_end,))
    os.close(write_end)
    with os.fdopen(read_end) as announced:
        number = announced.readline().strip()
    assert number, "Xvfb did not start"
    return f":{number}", proc

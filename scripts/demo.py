"""A real fix run under Wine; see scripts/demo."""

import hashlib
import os
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests" / "e2e"))
import winerun  # noqa: E402

INSTALL = "D:\\Program Files\\ヨモカ"


def sha256(path):
    return hashlib.sha256(Path(path).read_bytes()).hexdigest()


def main():
    work = Path(tempfile.mkdtemp(prefix="fixsetup-demo-"))
    shots = work / "notices"
    shots.mkdir()
    wine = winerun.Wine(work / "prefix", work / "logs")
    print(f"Working in {work}")
    print("Making a 32-bit Wine prefix with code page 932 ...", flush=True)

    own_display = os.environ.get("DISPLAY")
    xvfb = None
    display = own_display
    if not display:
        display, xvfb = winerun.start_xvfb(work / "xvfb.log")
    try:
        wine.display = display
        wine.boot()

        # ヨモカ installed with its old pack file, registered as its installer does.
        drive = work / "drive"
        app = drive / "Program Files" / "ヨモカ"
        app.mkdir(parents=True)
        (app / "ヨモカ.exe").write_bytes(b"MZ")
        (app / "scr.pak").write_bytes(b"old pack\n" * 1000)
        wine.map_drive("d", drive)
        wine.register(machine=winerun.registration(INSTALL))

        kit = winerun.make_kit(work / "kit", b"new pack\n" * 1000)
        print(f"Installed in {INSTALL} ({app})")
        print(f"Kit: {kit}  (fixsetup.exe, data/scr.pak)")
        print(f"scr.pak before: {sha256(app / 'scr.pak')}")
        print(f"new data/scr.pak: {sha256(kit / 'data' / 'scr.pak')}")
        print()

        count = [0]

        def show(kind, wid, text, caption):
            count[0] += 1
            print(f"--- notice {count[0]}: [{caption}]")
            print(text)
            shot = shots / f"{count[0]}-{kind}.png"
            winerun.screenshot(display, wid, shot)
            print(f"    (screenshot: {shot})")
            if own_display:
                print("    waiting for you to press OK ...", flush=True)
            print(flush=True)

        proc = wine.start(kit)
        result = winerun.walk_notices(wine, proc, display, show, dismiss_them=not own_display)
        print(f"exit code: {result.exit_code}")
        print(f"scr.pak after:  {sha256(app / 'scr.pak')}")
        same = (app / "scr.pak").read_bytes() == (kit / "data" / "scr.pak").read_bytes()
        print("the installed scr.pak is now the kit's, byte for byte" if same
              else "the installed scr.pak was NOT replaced")
        return 0 if result.exit_code == 0 else 1
    finally:
        wine.shutdown()
        if xvfb:
            xvfb.terminate()
            xvfb.wait()


if __name__ == "__main__":
    sys.exit(main())

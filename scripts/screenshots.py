"""Screenshots of the four notices; see scripts/screenshots."""

import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests" / "e2e"))
import winerun  # noqa: E402

OUT = ROOT / "docs" / "notices"

# Runs whose notices between them are all four: registered or not, kit pack or not.
RUNS = [("registered", True, b"new\n"), ("no pack", True, None), ("not registered", False, b"new\n")]


def main():
    work = Path(tempfile.mkdtemp(prefix="fixsetup-shots-"))
    OUT.mkdir(parents=True, exist_ok=True)
    display, xvfb = winerun.start_xvfb(work / "xvfb.log")
    wine = winerun.Wine(work / "prefix", work / "logs")
    wine.display = display
    taken = set()
    try:
        wine.boot()
        (work / "drive" / "App").mkdir(parents=True)
        wine.map_drive("d", work / "drive")
        for name, registered, pack in RUNS:
            wine.register(winerun.registration("D:\\App") if registered else None)
            kit = winerun.make_kit(work / name, pack)

            def shoot(kind, wid, text, caption):
                winerun.screenshot(display, wid, OUT / f"{kind.lower()}.png")
                taken.add(kind)
                print(f"{kind}: [{caption}] {text!r}")

            winerun.walk_notices(wine, wine.start(kit), display, shoot)
    finally:
        wine.shutdown()
        xvfb.terminate()
        xvfb.wait()
    missing = set(winerun.NOTICES) - taken
    if missing:
        sys.exit(f"no screenshot of {sorted(missing)}")
    print(f"wrote {OUT}")


if __name__ == "__main__":
    main()

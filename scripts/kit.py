"""scripts/kit PACK [OUT]: a zip of fixsetup.exe, data/scr.pak (PACK, byte
for byte) and SHA256SUMS, written only after the kit has replaced a
throwaway installation's scr.pak with PACK under Wine."""

import hashlib
import os
import subprocess
import sys
import tempfile
import zipfile
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests" / "e2e"))
import winerun  # noqa: E402

USAGE = "usage: scripts/kit PACK [OUT]   (OUT defaults to fixsetup-kit.zip)"
# Fixed entry times, so the same PACK and program give the same zip.
ZIP_TIME = (2000, 1, 1, 0, 0, 0)


def fail(message, code):
    print(f"kit: {message}", file=sys.stderr)
    sys.exit(code)


def verify(kit, pack, work):
    """Runs the kit once against a throwaway registration; returns what went
    wrong, or None when it ended in Done with PACK installed byte for byte."""
    wine = winerun.Wine(work / "prefix", work / "logs")
    app = work / "drive" / "App"
    app.mkdir(parents=True)
    (app / "scr.pak").write_bytes(b"old pack of the throwaway installation\n")
    try:
        wine.boot()
        wine.map_drive("d", work / "drive")
        wine.register(machine=winerun.registration("D:\\App"))
        result = wine.run(kit)
    finally:
        wine.shutdown()
    if result.notices() != ["Opening", "Done"]:
        return f"the trial run showed {result.notices()}, not Opening then Done"
    if (app / "scr.pak").read_bytes() != pack:
        return "the trial run's installed scr.pak differs from PACK"
    return None


def main(argv):
    if not 1 <= len(argv) <= 2:
        fail(USAGE, 2)
    pack_path = Path(argv[0])
    out = Path(argv[1] if len(argv) == 2 else "fixsetup-kit.zip")
    try:
        pack = pack_path.read_bytes()
    except OSError as e:
        fail(f"cannot read PACK {pack_path}: {e.strerror or e}", 2)

    subprocess.run(["bash", str(ROOT / "scripts" / "build")], check=True,
                   stdout=subprocess.DEVNULL)
    with tempfile.TemporaryDirectory(prefix="fixsetup-kit-") as tmp:
        work = Path(tmp)
        kit = winerun.make_kit(work / "kit", pack)
        problem = verify(kit, pack, work / "trial")
        if problem:
            fail(f"{problem}; no kit written", 1)

        exe = (kit / "fixsetup.exe").read_bytes()
        sums = "".join(f"{hashlib.sha256(data).hexdigest()}  {name}\n"
                       for name, data in (("fixsetup.exe", exe), ("data/scr.pak", pack)))
        partial = out.with_name(out.name + ".partial")
        with zipfile.ZipFile(partial, "w", zipfile.ZIP_DEFLATED) as z:
            for name, data in (("fixsetup.exe", exe), ("data/scr.pak", pack),
                               ("SHA256SUMS", sums.encode())):
                z.writestr(zipfile.ZipInfo(name, ZIP_TIME), data)
        os.replace(partial, out)
    print(sums, end="")
    print(f"kit: wrote {out}")


if __name__ == "__main__":
    main(sys.argv[1:])

"""scripts/kit: the zip a vendor ships, written only after a trial run."""

import hashlib
import subprocess
import zipfile
from pathlib import Path

import pytest

ROOT = Path(__file__).resolve().parents[2]


def kit(*args, cwd):
    return subprocess.run(["bash", str(ROOT / "scripts" / "kit"), *map(str, args)], cwd=cwd,
                          stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=600)


@pytest.mark.parametrize("pack", ["missing.pak", "."], ids=["missing", "a-folder"])
def test_unreadable_pack_writes_nothing(tmp_path, pack):
    result = kit(tmp_path / pack, tmp_path / "out.zip", cwd=tmp_path)
    assert result.returncode == 2
    assert "cannot read PACK" in result.stderr
    assert sorted(p.name for p in tmp_path.iterdir()) == []


def test_kit_holds_program_pack_and_sums(tmp_path):
    pack = bytes(range(256)) * 4096 + b"\\\x94\x5c\r\n"
    (tmp_path / "new.pak").write_bytes(pack)
    result = kit("new.pak", "out.zip", cwd=tmp_path)
    assert result.returncode == 0, result.stderr
    with zipfile.ZipFile(tmp_path / "out.zip") as z:
        assert sorted(z.namelist()) == ["SHA256SUMS", "data/scr.pak", "fixsetup.exe"]
        exe = z.read("fixsetup.exe")
        assert z.read("data/scr.pak") == pack
        assert exe == (ROOT / "build" / "win32" / "fixsetup.exe").read_bytes()
        assert z.read("SHA256SUMS").decode() == (
            f"{hashlib.sha256(exe).hexdigest()}  fixsetup.exe\n"
            f"{hashlib.sha256(pack).hexdigest()}  data/scr.pak\n")

import subprocess
import sys
from pathlib import Path

import pytest

sys.path.insert(0, str(Path(__file__).resolve().parent))
import winerun  # noqa: E402


@pytest.fixture(scope="session")
def wine(tmp_path_factory):
    assert winerun.EXE.exists(), "build the win32 preset first"
    w = winerun.Wine(tmp_path_factory.mktemp("prefix") / "wine",
                     tmp_path_factory.mktemp("logs"))
    w.boot()
    yield w
    w.shutdown()


@pytest.fixture
def case(wine, tmp_path):
    """A case folder: D: is its d/ subfolder, the kit is kit/."""
    (tmp_path / "d").mkdir()
    wine.map_drive("d", tmp_path / "d")
    return tmp_path


@pytest.fixture(scope="session")
def holder(tmp_path_factory):
    out = tmp_path_factory.mktemp("tools") / "holder.exe"
    subprocess.run(["i686-w64-mingw32-gcc", "-O2", "-o", str(out),
                    str(Path(__file__).with_name("holder.c"))], check=True)
    return out


@pytest.fixture
def display(wine, xvfb):
    """The runs of a case see the display. Wine's desktop process keeps the
    display it was started with, so the server is restarted on each side."""
    wine.restart(display=xvfb)
    yield xvfb
    wine.restart()


@pytest.fixture(scope="session")
def xvfb(tmp_path_factory):
    """A private X display, Xvfb, for the runs that wait on the notices."""
    name, proc = winerun.start_xvfb(tmp_path_factory.mktemp("xvfb") / "xvfb.log")
    yield name
    proc.terminate()
    proc.wait()

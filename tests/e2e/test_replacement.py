"""The real program's replacement of the pack file: attributes, folder text,
bounds, and that the old pack survives every failure byte for byte."""

import os
import subprocess
import time

import pytest

from winerun import kill, make_kit, registration

OLD = b"old pack\n" * 3
NEW = b"the new pack\n" * 5


def install(case, folder="App", old=OLD):
    d = case / "d" / folder
    d.mkdir(parents=True, exist_ok=True)
    if old is not None:
        (d / "scr.pak").write_bytes(old)
    return d


def names(folder):
    return sorted(p.name for p in folder.iterdir())


@pytest.mark.parametrize("attrib", [["+r"], ["+h"], ["+r", "+h", "+s"]],
                         ids=["read-only", "hidden", "read-only-hidden-system"])
def test_attributes_do_not_stop_replacement(wine, case, attrib):
    app = install(case)
    wine.command(["wine", "attrib", *attrib, "D:\\App\\scr.pak"])
    wine.register(registration("D:\\App"))
    result = wine.run(make_kit(case / "kit", NEW))
    assert result.notices() == ["Opening", "Done"]
    assert (app / "scr.pak").read_bytes() == NEW
    assert names(app) == ["scr.pak"]


@pytest.mark.parametrize("windows,unix", [
    ("D:\\App", "App"),
    ("D:\\App\\", "App"),
    # 表 and ソ end in 0x5C in code page 932.
    ("D:\\表ソ", "表ソ"),
    ("D:\\", "."),
], ids=["no-old-pack", "trailing-backslash", "0x5c-trail-bytes", "drive-root"])
def test_folder_text_used_unchanged(wine, case, windows, unix):
    app = install(case, unix, old=None)
    wine.register(registration(windows))
    result = wine.run(make_kit(case / "kit", NEW))
    assert result.notices() == ["Opening", "Done"]
    target = (windows + "\\scr.pak").encode("cp932")
    assert [c.args[1] for c in result.named("MoveFileExA")] == [target]
    assert result.named("MoveFileExA")[0].args[2] == 0x1 | 0x8
    assert [c.args[0:2] + c.args[2:] for c in result.named("CopyFileA")] == \
        [[b"data/scr.pak", target[:-1] + b"~", 0]]
    assert (app / "scr.pak").read_bytes() == NEW
    assert "scr.pa~" not in names(app)


def test_folder_too_long_is_refused_untouched(wine, case):
    # 256 bytes: its target path would not fit the program's path buffer.
    app = install(case, "f" * 253)
    wine.register(['@="D:\\\\y.exe"', '"Path"="D:\\\\' + "f" * 253 + '"'])
    result = wine.run(make_kit(case / "kit", NEW))
    assert result.notices() == ["Opening", "Failed"]
    assert [c.name for c in result.calls if "File" in c.name] == []
    assert (app / "scr.pak").read_bytes() == OLD


def test_folder_at_the_bound_keeps_old_pack(wine, case):
    # 255 bytes fit the program's buffer, but the 263-byte target is past the
    # 259 characters that the ANSI file calls accept: the move is refused.
    # Wine's CopyFileA alone still creates the staged file, which neither
    # SetFileAttributesA nor DeleteFileA can then reach.
    app = install(case, "f" * 252)
    wine.register(['@="D:\\\\y.exe"', '"Path"="D:\\\\' + "f" * 252 + '"'])
    result = wine.run(make_kit(case / "kit", NEW))
    assert result.notices() == ["Opening", "Failed"]
    assert (app / "scr.pak").read_bytes() == OLD
    assert len(result.named("MoveFileExA")) == 1


def assert_old_kept_then_next_run_succeeds(wine, case, app):
    assert (app / "scr.pak").read_bytes() == OLD
    (case / "kit" / "data" / "scr.pak").write_bytes(NEW)
    again = wine.run(case / "kit")
    assert again.notices() == ["Opening", "Done"]
    assert (app / "scr.pak").read_bytes() == NEW
    assert names(app) == ["scr.pak"]


def test_source_missing_keeps_old_pack(wine, case):
    app = install(case)
    wine.register(registration("D:\\App"))
    result = wine.run(make_kit(case / "kit", pack=None))
    assert result.notices() == ["Opening", "Failed"]
    assert names(app) == ["scr.pak"]
    assert_old_kept_then_next_run_succeeds(wine, case, app)


@pytest.mark.skipif(os.geteuid() != 0, reason="mounting a tmpfs needs root")
def test_disk_full_keeps_old_pack(wine, case):
    app = install(case)
    subprocess.run(["mount", "-t", "tmpfs", "-o", "size=1m", "tmpfs", str(app)], check=True)
    try:
        (app / "scr.pak").write_bytes(OLD)
        wine.register(registration("D:\\App"))
        result = wine.run(make_kit(case / "kit", os.urandom(3 << 20)))
        assert result.notices() == ["Opening", "Failed"]
        assert names(app) == ["scr.pak"]
        assert_old_kept_then_next_run_succeeds(wine, case, app)
    finally:
        subprocess.run(["umount", str(app)], check=True)


def test_target_held_open_keeps_old_pack(wine, case, holder):
    app = install(case)
    wine.register(registration("D:\\App"))
    ready, release = case / "ready", case / "release"
    hold = subprocess.Popen(["wine", str(holder), "D:\\App\\scr.pak",
                             wine.windows_path(case) + "\\ready",
                             wine.windows_path(case) + "\\release"],
                            env=wine.env(), stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        deadline = time.time() + 60
        while not ready.exists():
            assert hold.poll() is None and time.time() < deadline, "holder did not start"
            time.sleep(0.05)
        result = wine.run(make_kit(case / "kit", NEW))
        assert result.notices() == ["Opening", "Failed"]
        assert names(app) == ["scr.pak"]
    finally:
        release.touch()
        hold.wait(timeout=60)
    assert_old_kept_then_next_run_succeeds(wine, case, app)


def test_killed_while_copying_keeps_old_pack(wine, case):
    app = install(case)
    wine.register(registration("D:\\App"))
    big = case / "big.pak"
    with open(big, "wb") as f:
        f.truncate(512 << 20)
    kit = make_kit(case / "kit", pack=None)
    os.link(big, kit / "data" / "scr.pak")
    proc = wine.start(kit, relay=False)
    staged = app / "scr.pa~"
    deadline = time.time() + 120
    while not (staged.exists() and staged.stat().st_size > 0):
        assert proc.poll() is None and time.time() < deadline, "copy not caught under way"
        time.sleep(0.01)
    kill(proc)
    wine.restart()
    # Killed part way: the old pack is whole; the partial staged file is the
    # next run's to clear.
    assert staged.stat().st_size < big.stat().st_size
    assert_old_kept_then_next_run_succeeds(wine, case, app)

"""The real program on a display: each notice is a window the run waits on."""

import time

import pytest

from winerun import dismiss, make_kit, registration, wait_notice

OLD = b"old pack\n"
NEW = b"new pack\n"


@pytest.mark.parametrize("registered,pack,outcome", [
    (True, NEW, "Done"), (True, None, "Failed"), (False, NEW, "NotFound"),
], ids=["done", "failed", "not-found"])
def test_run_waits_on_each_notice(wine, case, display, registered, pack, outcome):
    app = case / "d" / "App"
    app.mkdir()
    (app / "scr.pak").write_bytes(OLD)
    wine.register(registration("D:\\App") if registered else None)
    proc = wine.start(make_kit(case / "kit", pack))

    kind, wid = wait_notice(display, proc)
    assert kind == "Opening"
    time.sleep(1)
    # Nothing is touched while the user is asked to quit other applications.
    assert [c.name for c in wine.calls_so_far(proc)] == ["SetDefaultDllDirectories", "MessageBoxA"]
    assert (app / "scr.pak").read_bytes() == OLD
    dismiss(display, wid)

    kind, wid = wait_notice(display, proc)
    assert kind == outcome
    assert (app / "scr.pak").read_bytes() == (NEW if outcome == "Done" else OLD)
    time.sleep(0.5)
    assert proc.poll() is None, "the run ended before its last notice was dismissed"
    dismiss(display, wid)

    result = wine.finish(proc)
    assert result.exit_code == 0
    assert result.notices() == ["Opening", outcome]

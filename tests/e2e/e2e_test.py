#!/usr/bin/env python3
"""End-to-end test of the real morlavi executable in a real X window (Xvfb).

It starts the sample engines, points the program's http_proxy at them, and
drives the window with xdotool as a user would: search, open a hit of engine 0
and of engine 3, hits of the sample JSON and XML API sites, copy play
addresses (checked on the clipboard with xclip), open the sources window,
press the message boxes, keep a favourite and export a playlist (both checked
byte for byte), and show the favourites again. Screenshots of the search page
and the detail page are written into the output folder.

usage: e2e_test.py <morlavi> <morlavi-sample-engines> <output folder>
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

MORLAVI, ENGINES, OUT = sys.argv[1], sys.argv[2], sys.argv[3]
TWIPS = 15
HEADER = (233, 238, 243)    # list header colour of the skin

env = dict(os.environ)
procs = []


def fail(message):
    print("FAIL:", message, flush=True)
    try:
        screenshot(os.path.join(OUT, "e2e-failure.png"))
    except Exception:
        pass
    raise SystemExit(1)


def start(cmd, **kw):
    p = subprocess.Popen(cmd, **kw)
    procs.append(p)
    return p


def x(*args, check=True):
    r = subprocess.run(list(args), env=env, capture_output=True, text=True)
    if check and r.returncode != 0:
        fail(f"{' '.join(args)}: {r.stderr.strip()}")
    return r.stdout


def wait_for(what, probe, timeout=20.0):
    end = time.time() + timeout
    while time.time() < end:
        value = probe()
        if value:
            return value
        time.sleep(0.1)
    fail(f"timed out waiting for {what}")


def windows(title_regex):
    out = x("xdotool", "search", "--onlyvisible", "--name", title_regex, check=False)
    found = []
    for wid in out.split():
        geo = x("xdotool", "getwindowgeometry", "--shell", wid, check=False)
        g = dict(line.split("=", 1) for line in geo.split() if "=" in line)
        if int(g.get("WIDTH", 0)) > 20 and int(g.get("HEIGHT", 0)) > 20:
            found.append((wid, int(g["X"]), int(g["Y"]), int(g["WIDTH"]), int(g["HEIGHT"])))
    return found


def press_box(title, wait=True):
    """Presses Return on the message box with this title (its default button)."""
    box = wait_for(f"message box '{title}'", lambda: windows(f"^{re.escape(title)}$"))[0]
    x("xdotool", "windowfocus", "--sync", box[0])
    x("xdotool", "key", "Return")
    if wait:
        wait_for(f"message box '{title}' to close", lambda: not windows(f"^{re.escape(title)}$"))


def screenshot(path):
    x("import", "-window", "root", path)


def pixels_down(shot, px, py, height):
    out = x("convert", shot, "-crop", f"1x{height}+{px}+{py}", "txt:-")
    colours = []
    for line in out.splitlines()[1:]:
        m = re.search(r"\((\d+),(\d+),(\d+)", line)
        colours.append(tuple(int(v) for v in m.groups()) if m else None)
    return colours


def pixel(px, py):
    shot = os.path.join(work, "probe.png")
    screenshot(shot)
    return pixels_down(shot, px, py, 1)[0]


def selected_row_centre():
    """The screen y of the selected result row, found by its highlight."""
    shot = os.path.join(work, "probe.png")
    screenshot(shot)
    top = wy + 660 // TWIPS
    colours = pixels_down(shot, wx + 200, top, 6915 // TWIPS)
    # The selection is drawn in shades of blue.
    rows = [i for i, c in enumerate(colours) if c and c[2] > 180 and c[0] < 120 and c[1] < 170]
    if not rows:
        return None
    return top + (rows[0] + rows[-1]) // 2


def at(twips_x, twips_y):
    return wx + twips_x // TWIPS, wy + twips_y // TWIPS


def click(px, py, double=False):
    x("xdotool", "mousemove", "--sync", str(px), str(py))
    x("xdotool", "click", "--repeat", "2" if double else "1", "--delay", "80", "1")


def clipboard():
    return x("xclip", "-o", "-selection", "clipboard", check=False)


def detail_shown():
    # On the search page the list header lies here; on the detail page the poster box.
    return pixel(*at(1500, 800)) != HEADER


def search_shown():
    return pixel(*at(1500, 800)) == HEADER


def open_selected_row():
    y = wait_for("a selected row", selected_row_centre)
    click(wx + 200, y, double=True)
    wait_for("the detail page", detail_shown)


def copy_first_entry(list_twips, expected):
    # The first line of List1 (240, 3960) or List2 (240, 6120).
    px, py = at(240 + 1500, list_twips + 150)
    click(px, py, double=True)
    press_box("提示")
    got = wait_for("the clipboard", lambda: clipboard() == expected and clipboard())
    if got != expected:
        fail(f"clipboard holds {got!r}, expected {expected!r}")


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


work = tempfile.mkdtemp(prefix="morlavi-e2e-")
try:
    # A virtual display of our own.
    rfd, wfd = os.pipe()
    start(["Xvfb", "-displayfd", str(wfd), "-screen", "0", "1280x800x24", "-nolisten", "tcp"],
          pass_fds=[wfd], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(wfd)
    display = b""
    while not display.endswith(b"\n"):
        chunk = os.read(rfd, 64)
        if not chunk:
            break
        display += chunk
    display = display.decode().strip()
    # Keep our end open: Xvfb may still write to it.
    env["DISPLAY"] = ":" + display

    engines = start([ENGINES], stdout=subprocess.PIPE, text=True)
    address = engines.stdout.readline().strip()
    if not address.startswith("http://127.0.0.1:"):
        fail("the sample engines did not start")

    # A fresh program folder: the program writes its files next to itself.
    folder = os.path.join(work, "program")
    os.makedirs(folder)
    program = os.path.join(folder, "morlavi")
    shutil.copy2(MORLAVI, program)
    # The sample API sites between the engines: the engines' first and last
    # rows stay where they were.
    with open(os.path.join(folder, "sources.json"), "w", encoding="utf-8") as f:
        f.write("""{"version": 1, "sources": [
  {"key": "zy0", "name": "资源站一", "type": "form", "template": 0, "api": "http://zy0.example", "enabled": true},
  {"key": "zy1", "name": "资源站二", "type": "form", "template": 1, "api": "http://zy1.example", "enabled": true},
  {"key": "demo-json", "name": "示例站", "type": "json", "api": "http://api0.example/api.php/provide/vod/", "enabled": true},
  {"key": "demo-xml", "name": "示例站 XML", "type": "xml", "api": "http://api1.example/api.php/provide/vod/at/xml/", "enabled": true},
  {"key": "zy2", "name": "资源站三", "type": "form", "template": 2, "api": "http://zy2.example", "enabled": true},
  {"key": "zy3", "name": "资源站四", "type": "form", "template": 3, "api": "http://zy3.example", "enabled": true}
]}
""")
    app_env = dict(env, http_proxy=address, HTTP_PROXY=address, no_proxy="", NO_PROXY="")
    app_env.pop("QT_QPA_PLATFORM", None)
    app = start([program], env=app_env, cwd=work)

    main = wait_for("the main window", lambda: windows(r"^Morlavi V1\.0\.0118$"))[0]
    _, wx, wy, ww, wh = main
    if (ww, wh) != (10095 // TWIPS, 7965 // TWIPS):
        fail(f"main window is {ww}x{wh}")
    for name in ("List", "SkinH.dll", "Skin.she"):
        if not os.path.exists(os.path.join(folder, name)):
            fail(f"{name} was not created in the program folder")

    # The notice server (the sample site) has this very version.
    press_box("Morlavi")

    # Search.
    click(*at(120 + 3000, 240 + 135))
    x("xdotool", "type", "--delay", "30", "xiyouji")
    click(*at(6360 + 600, 180 + 187))
    time.sleep(1.0)
    x("xdotool", "key", "Tab", "Tab", "ctrl+Home", "Down", "Up")
    wait_for("the first hit selected", selected_row_centre)
    screenshot(os.path.join(OUT, "e2e-search.png"))

    # A hit of engine 0: poster, synopsis, play sources.
    open_selected_row()
    time.sleep(1.0)  # the poster follows the page
    screenshot(os.path.join(OUT, "e2e-detail.png"))
    copy_first_entry(3960, "https://v.zy0.example/share/1-1")

    # Keep it as a favourite.
    click(*at(7920 + 120 + 900, 3840 + 240 + 240))
    press_box("系统提示")
    record = "西游记[HD]--[国产剧]--2026-12-02 09:30--http://zy0.example/vod/detail/1.html"
    favourites = os.path.join(folder, "histoy.dat")
    wait_for("histoy.dat", lambda: os.path.exists(favourites))
    if read_bytes(favourites) != (record + "\r\n").encode():
        fail(f"histoy.dat holds {read_bytes(favourites)!r}")

    # Export play source 2: the question (Yes), then the success message.
    click(*at(7920 + 120 + 900, 3840 + 840 + 240))
    press_box("提示")
    press_box("系统提示")
    playlist = os.path.join(folder, "List", "西游记[HD].dpl")
    expected = "DAUMPLAYLIST\r\ntopindex=0\r\n"
    for e in (1, 2, 3):
        expected += (f"{e}*file*https://m3u8.zy0.example/1/{e}/index.m3u8\r\n"
                     f"{e}*title*第0{e}集\r\n{e}*played*0\r\n")
    expected += "\r\n"
    if read_bytes(playlist) != expected.encode():
        fail(f"the playlist holds {read_bytes(playlist)!r}")

    # Back, then a hit of engine 3 (the last row).
    click(*at(7920 + 120 + 900, 3840 + 3360 + 240))
    wait_for("the search page", search_shown)
    click(*at(120 + 3000, 660 + 360 + 150))
    x("xdotool", "key", "ctrl+End", "Up", "Down")
    time.sleep(0.3)
    open_selected_row()
    copy_first_entry(6120, "https://m3u8.zy3.example/302/1/index.m3u8")

    # API hits: rows 4 and 5 come from the JSON site (two pages of one hit),
    # rows 6 and 7 from the XML site.
    click(*at(7920 + 120 + 900, 3840 + 3360 + 240))
    wait_for("the search page", search_shown)
    click(*at(120 + 3000, 660 + 360 + 150))
    x("xdotool", "key", "ctrl+Home", *(["Down"] * 4))
    time.sleep(0.3)
    open_selected_row()
    copy_first_entry(3960, "https://v.api0.example/share/1-1")
    click(*at(7920 + 120 + 900, 3840 + 3360 + 240))
    wait_for("the search page", search_shown)
    click(*at(120 + 3000, 660 + 360 + 150))
    x("xdotool", "key", "ctrl+Home", *(["Down"] * 6))
    time.sleep(0.3)
    open_selected_row()
    screenshot(os.path.join(OUT, "e2e-api-detail.png"))
    copy_first_entry(6120, "http://m3u8.api1.example/1/1/index.m3u8")

    # The sources window, from the button at the foot of the search page.
    click(*at(7920 + 120 + 900, 3840 + 3360 + 240))
    wait_for("the search page", search_shown)
    click(*at(7440 + 600, 7620 + 150))
    sources_window = wait_for("the sources window", lambda: windows(r"^资源站$"))[0]
    time.sleep(0.3)
    screenshot(os.path.join(OUT, "e2e-sources.png"))
    x("xdotool", "windowfocus", "--sync", sources_window[0])
    x("xdotool", "key", "Escape")
    wait_for("the sources window to close", lambda: not windows(r"^资源站$"))

    # The favourites again: one row, which opens like any other.
    click(*at(7920 + 120 + 900, 3840 + 3360 + 240))
    wait_for("the search page", search_shown)
    click(*at(7680 + 600, 180 + 187))
    click(*at(120 + 3000, 660 + 360 + 150))
    x("xdotool", "key", "ctrl+Home", "Down", "Up")
    open_selected_row()
    copy_first_entry(6120, "https://m3u8.zy0.example/1/1/index.m3u8")

    if app.poll() is not None:
        fail(f"the program ended with {app.returncode}")
    print("e2e: 1 passed, 0 failed")
finally:
    for p in reversed(procs):
        if p.poll() is None:
            p.terminate()
            try:
                p.wait(5)
            except subprocess.TimeoutExpired:
                p.kill()
    shutil.rmtree(work, ignore_errors=True)

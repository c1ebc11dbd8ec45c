#!/usr/bin/env python3
"""Whole-process costs, as a user meets them.

  process_times.py render BIN [RUNS]   tsw-render on each example project:
                                       median user+sys CPU, wall time, peak memory
  process_times.py editor BIN [RUNS]   the editor on the X display in $DISPLAY:
                                       median time from start to its main window
                                       being mapped, the CPU it used until then,
                                       and its peak memory (VmHWM)
  process_times.py playing BIN [SECS]  the editor showing a still bar and playing
                                       animated ones in its preview: the CPU it
                                       uses meanwhile, in percent of one core
  process_times.py sizes BIN [RUNS]    each example's userbar as the editor's PNG,
                                       as --format png-small (bytes and median
                                       CPU), and that PNG after optipng -o7 and
                                       zopflipng -m: whether ours is the smallest
  process_times.py versus BIN [RUNS]   one tsw-render run beside one ImageMagick
                                       convert making a like bar: median CPU of
                                       each, their ratio, wall time, peak memory;
                                       for a bar without system fonts and for
                                       each example
  process_times.py batch BIN [ROWS]    one tsw-render --data run making ROWS
                                       (1000) classic bars with two fields as
                                       PNG, beside ImageMagick's CPU per bar
                                       times ROWS: CPU, wall time, peak memory;
                                       then the same with the name in a system
                                       font, centred and fitted to 120 pixels

BIN is the folder holding the programs (e.g. build/bin). versus and batch run
Debian's ImageMagick (/usr/bin/convert, package imagemagick) and give
tsw-render a scratch XDG_CACHE_HOME, which its first run fills with the font
names it resolved; later runs read them from there. The editor runs with a
scratch HOME and XDG_CONFIG_HOME holding a valid Config.ini, so that no first
start message comes up; a window manager should be running on the display.
"""
import ctypes
import ctypes.util
import os
import resource
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def run_once(argv, env=None):
    start = time.perf_counter()
    child = subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - start
    if status != 0:
        raise SystemExit(f"{' '.join(argv)} failed with status {status}")
    return usage.ru_utime + usage.ru_stime, wall


def peak_kb(argv, env=None):
    """A program started straight from here reports this script's own peak
    (the kernel keeps the larger of the two across exec); /usr/bin/time is
    small enough not to hide the program's."""
    with tempfile.NamedTemporaryFile("r") as report:
        subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report.name] + argv, stdout=subprocess.DEVNULL,
                       check=True, env=env)
        return int(report.read().split()[-1])


def measure_render(bin_dir, runs):
    out = tempfile.mkdtemp(prefix="tsw-times-")
    try:
        print(f"{'project':<16}{'format':<8}{'CPU ms':>9}{'wall ms':>9}{'peak KB':>9}")
        for name in sorted(os.listdir(os.path.join(ROOT, "examples"))):
            if not name.endswith(".tsw"):
                continue
            for ext in ("png", "jpg", "bmp"):
                argv = [os.path.join(bin_dir, "tsw-render"), os.path.join(ROOT, "examples", name),
                        os.path.join(out, f"out.{ext}")]
                run_once(argv)  # warm the page cache
                samples = [run_once(argv) for _ in range(runs)]
                cpu = statistics.median(s[0] for s in samples) * 1000
                wall = statistics.median(s[1] for s in samples) * 1000
                peak = peak_kb(argv) if os.access("/usr/bin/time", os.X_OK) else 0
                print(f"{name:<16}{ext:<8}{cpu:>9.2f}{wall:>9.2f}{peak:>9}")
    finally:
        shutil.rmtree(out)


def measure_sizes(bin_dir, runs):
    """The smallest PNG against the usual PNG optimisers, on the same picture."""
    for tool in ("optipng", "zopflipng"):
        if not shutil.which(tool):
            raise SystemExit(f"{tool} is missing: apt-get install optipng zopfli")
    out = tempfile.mkdtemp(prefix="tsw-sizes-")
    try:
        print(f"{'project':<16}{'editor':>8}{'ours':>8}{'CPU ms':>8}{'optipng':>9}{'zopflipng':>10}  smallest")
        for name in sorted(os.listdir(os.path.join(ROOT, "examples"))):
            if not name.endswith(".tsw"):
                continue
            project = os.path.join(ROOT, "examples", name)
            render = os.path.join(bin_dir, "tsw-render")
            editor, ours = os.path.join(out, "editor.png"), os.path.join(out, "ours.png")
            run_once([render, project, editor])
            argv = [render, "--format", "png-small", project, ours]
            cpu = statistics.median(run_once(argv)[0] for _ in range(runs)) * 1000
            optipng, zopflipng = os.path.join(out, "optipng.png"), os.path.join(out, "zopflipng.png")
            # zopflipng keeps an existing output that is smaller: start afresh.
            for old in (optipng, zopflipng):
                if os.path.exists(old):
                    os.remove(old)
            subprocess.run(["optipng", "-quiet", "-o7", "-out", optipng, editor], check=True)
            subprocess.run(["zopflipng", "-m", "-y", editor, zopflipng], check=True, stdout=subprocess.DEVNULL)
            sizes = [os.path.getsize(p) for p in (editor, ours, optipng, zopflipng)]
            verdict = "yes" if sizes[1] <= min(sizes[2], sizes[3]) else "NO"
            print(f"{name:<16}{sizes[0]:>8}{sizes[1]:>8}{cpu:>8.1f}{sizes[2]:>9}{sizes[3]:>10}  {verdict}")
    finally:
        shutil.rmtree(out)


# Debian's convert: another one earlier in PATH may be a script around it.
IMAGEMAGICK = "/usr/bin/convert"


def imagemagick_bar(out):
    """A bar like a userbar, made by ImageMagick: a 350 x 19 vertical gradient,
    two texts in DejaVu Sans Bold at 8 points (the file given, so ImageMagick
    need not look the font up), a 1 pixel border drawn over the edge, written
    as an 8-bit PNG."""
    font = subprocess.run(["fc-match", "-f", "%{file}", "DejaVu Sans:bold"], capture_output=True, text=True,
                          check=True).stdout
    return [IMAGEMAGICK, "-size", "350x19", "gradient:#008c00-#c8fa14", "-font", font, "-pointsize", "8",
            "-fill", "black", "-annotate", "+8+13", "TANDREL STRIPEWRIGHT", "-fill", "#004600",
            "-annotate", "+290+13", "v2.1", "-shave", "1x1", "-bordercolor", "#006400", "-border", "1x1",
            "-depth", "8", out]


def check_imagemagick():
    if not os.access(IMAGEMAGICK, os.X_OK):
        raise SystemExit(f"{IMAGEMAGICK} is missing: apt-get install imagemagick")
    check_time()


def check_time():
    if not os.access("/usr/bin/time", os.X_OK):
        raise SystemExit("/usr/bin/time is missing (it reads the peak memory): apt-get install time")


def builtin_font_project(folder):
    """The classic example with both texts in the built-in font: a gradient,
    the effects, two texts and the border, and no system font at all."""
    with open(os.path.join(ROOT, "examples", "classic.tsw"), encoding="latin-1") as source:
        text = source.read()
    text = text.replace("UseInternalFont = 0", "UseInternalFont = 1").replace("UseCustomFont = 1", "UseCustomFont = 0")
    path = os.path.join(folder, "classic-builtin-font.tsw")
    with open(path, "w", encoding="latin-1") as project:
        project.write(text)
    return path


def measure_versus(bin_dir, runs):
    check_imagemagick()
    out = tempfile.mkdtemp(prefix="tsw-versus-")
    try:
        env = dict(os.environ, XDG_CACHE_HOME=os.path.join(out, "cache"))
        projects = [("built-in font", builtin_font_project(out))]
        projects += [(name[:-4], os.path.join(ROOT, "examples", name))
                     for name in sorted(os.listdir(os.path.join(ROOT, "examples"))) if name.endswith(".tsw")]
        render = os.path.join(bin_dir, "tsw-render")
        magick = imagemagick_bar(os.path.join(out, "magick.png"))
        bar = os.path.join(out, "bar.png")
        first = {}
        for name, path in projects:
            # With a cache of its own: the run that resolves the font names.
            fresh = dict(env, XDG_CACHE_HOME=os.path.join(out, "first", name))
            first[name] = run_once([render, path, bar], fresh)[0]
            run_once([render, path, bar], env)  # warm the page cache and the font names
        run_once(magick)
        samples = {name: [] for name, _ in projects}
        magick_samples = []
        for _ in range(runs):  # interleaved, so that the machine's load falls on both alike
            magick_samples.append(run_once(magick))
            for name, path in projects:
                samples[name].append(run_once([render, path, bar], env))
        im_cpu = statistics.median(s[0] for s in magick_samples) * 1000
        print(f"ImageMagick: {im_cpu:.2f} ms CPU, peak {peak_kb(magick)} KB: {' '.join(magick[1:-1])}")
        print(f"{'project':<16}{'CPU ms':>8}{'1st run':>9}{'IM/ours':>9}{'wall ms':>9}{'peak KB':>9}  goal (IM/ours >= 20)")
        for name, path in projects:
            cpu = statistics.median(s[0] for s in samples[name]) * 1000
            wall = statistics.median(s[1] for s in samples[name]) * 1000
            ratio = im_cpu / cpu
            print(f"{name:<16}{cpu:>8.2f}{first[name] * 1000:>9.2f}{ratio:>9.1f}{wall:>9.2f}"
                  f"{peak_kb([render, path, bar], env):>9}  {'met' if ratio >= 20 else 'not met'}")
        print("1st run: the CPU of a run that finds no font names kept yet and keeps them")
    finally:
        shutil.rmtree(out)


def measure_batch(bin_dir, rows):
    check_imagemagick()
    render = os.path.join(bin_dir, "tsw-render")
    usage = subprocess.run([render, "--help"], capture_output=True, text=True).stdout
    if "--data" not in usage:
        print(f"skipped: {render} has no --data option (it renders one bar per run)")
        return
    for variant in ("plain", "centred and fitted"):
        batch_run(render, rows, variant)


def batch_run(render, rows, variant):
    out = tempfile.mkdtemp(prefix="tsw-batch-")
    try:
        with open(os.path.join(ROOT, "examples", "classic.tsw"), encoding="latin-1") as source:
            text = source.read()
        name_keys = "TextContent = {name}"
        if variant != "plain":
            # The name in a system font, centred at the bar's middle and
            # fitted to 120 pixels.
            name_keys += "\r\nAlign = 1\r\nMaxWidth = 120"
            group = text.index("TextContent = TANDREL STRIPEWRIGHT")
            text = text[:group] + text[group:].replace("UseInternalFont = 1", "UseInternalFont = 0", 1).replace(
                "UseCustomFont = 0", "UseCustomFont = 1", 1)
        text = text.replace("TextContent = TANDREL STRIPEWRIGHT", name_keys)
        text = text.replace("TextContent = v2.1", "TextContent = {rank}")
        project = os.path.join(out, "bar.tsw")
        with open(project, "w", encoding="latin-1", newline="") as bar:
            bar.write(text)
        data = os.path.join(out, "rows.csv")
        long_name = "Maximilian Longname of the Night"
        with open(data, "w") as table:
            table.write("name,rank\n")
            for i in range(rows):
                name = f"MEMBER {i:04d}" if variant == "plain" else f"{long_name[:2 + i % 31].strip()} {i}"
                table.write(f"{name},#{rows - i}\n")
        os.makedirs(os.path.join(out, "bars"))
        env = dict(os.environ, XDG_CACHE_HOME=os.path.join(out, "cache"))
        argv = [render, "--data", data, "--output", os.path.join(out, "bars", "{rank}.png"), project]
        run_once(argv, env)  # warm the page cache and the font names
        cpu, wall = run_once(argv, env)
        peak = peak_kb(argv, env)
        written = len(os.listdir(os.path.join(out, "bars")))
        magick = imagemagick_bar(os.path.join(out, "magick.png"))
        run_once(magick)
        im_cpu = statistics.median(run_once(magick)[0] for _ in range(20))
        print(f"tsw-render --data ({variant}), {written} bars as PNG, one process: CPU {cpu:.2f} s "
              f"({cpu / rows * 1000:.2f} ms a bar), wall {wall:.2f} s on {os.cpu_count()} processors "
              f"(goal 2 s: {'met' if wall <= 2 else 'not met'}), peak {peak} KB")
        print(f"ImageMagick, one convert per bar: {im_cpu * 1000:.2f} ms a bar, {im_cpu * rows:.2f} s CPU "
              f"for {rows}; ratio ImageMagick/ours {im_cpu * rows / cpu:.1f}")
    finally:
        shutil.rmtree(out)


class XMapEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("event", ctypes.c_ulong), ("window", ctypes.c_ulong),
                ("override_redirect", ctypes.c_int)]


class XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xmap", XMapEvent), ("pad", ctypes.c_long * 24)]


MAP_NOTIFY = 19
SUBSTRUCTURE_NOTIFY_MASK = 1 << 19


def peak_memory_kb(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def cpu_seconds(pid):
    """CPU time of all the process's threads so far, to the nanosecond."""
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as stat:
                total += int(stat.read().split()[0])
        except OSError:
            pass  # the thread ended meanwhile
    return total / 1e9


def editor_once(xlib, display, bin_dir, home, arguments=(), stay=0.0):
    root = xlib.XDefaultRootWindow(display)
    xlib.XSelectInput(display, root, SUBSTRUCTURE_NOTIFY_MASK)
    xlib.XSync(display, 1)  # drop what happened before
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"))
    start = time.perf_counter()
    child = subprocess.Popen([os.path.join(bin_dir, "tsw"), *arguments], env=env, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
    event = XEvent()
    while True:
        xlib.XNextEvent(display, ctypes.byref(event))
        # The first ordinary top-level window mapped: the main window, or the
        # window manager's frame around it.
        if event.type == MAP_NOTIFY and not event.xmap.override_redirect:
            break
    mapped = time.perf_counter() - start
    cpu = cpu_seconds(child.pid)
    time.sleep(1.0)  # let it settle, then read the high-water mark
    peak = peak_memory_kb(child.pid)
    if stay > 0:
        # The CPU it uses while it just shows the project.
        before = cpu_seconds(child.pid)
        time.sleep(stay)
        cpu = cpu_seconds(child.pid) - before
    child.send_signal(signal.SIGTERM)
    child.wait()
    xlib.XSelectInput(display, root, 0)
    return mapped, peak, cpu


def open_xlib():
    xlib = ctypes.CDLL(ctypes.util.find_library("X11"))
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XDefaultRootWindow.restype = ctypes.c_ulong
    xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    xlib.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
    xlib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    xlib.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
    display = xlib.XOpenDisplay(None)
    if not display:
        raise SystemExit("no X display: set DISPLAY")
    return xlib, display


def editor_home():
    home = tempfile.mkdtemp(prefix="tsw-times-home-")
    data = os.path.join(home, ".config", "Tandrel", "Tandrel Stripewright")
    os.makedirs(data)
    # An existing settings file: no first-start message. Leaving the
    # window position unsaved keeps every run alike.
    with open(os.path.join(data, "Config.ini"), "w") as config:
        config.write("[MainSettings]\nAssociateExtension = 0\nWinX = -1\nWinY = -1\nSaveWindowPos = 0\n"
                     "SaveRecents = 1\n")
    return home


def measure_editor(bin_dir, runs):
    xlib, display = open_xlib()
    home = editor_home()
    try:
        editor_once(xlib, display, bin_dir, home)  # warm the page cache
        samples = [editor_once(xlib, display, bin_dir, home) for _ in range(runs)]
    finally:
        shutil.rmtree(home)
    shown = sorted(s[0] * 1000 for s in samples)
    cpu = sorted(s[2] * 1000 for s in samples)
    print(f"first window mapped: median {statistics.median(shown):.1f} ms "
          f"(min {shown[0]:.1f}, max {shown[-1]:.1f}) over {runs} runs")
    print(f"CPU used until then (all threads): median {statistics.median(cpu):.1f} ms "
          f"(min {cpu[0]:.1f}, max {cpu[-1]:.1f})")
    print(f"peak memory (VmHWM): max {max(s[1] for s in samples)} KB")


def measure_playing(bin_dir, seconds):
    """The classic example, still, then animated with its shine at the usual
    pace and at the fastest one the editor allows."""
    xlib, display = open_xlib()
    home = editor_home()
    try:
        with open(os.path.join(ROOT, "examples", "classic.tsw"), encoding="latin-1") as source:
            classic = source.read()
        cases = [("still", ""), ("12 frames, 100 ms each", "Frames = 12\nFrameDelay = 100\n"),
                 ("120 frames, 20 ms each", "Frames = 120\nFrameDelay = 20\n")]
        print(f"{'classic example':<26}{'CPU while shown':>18}")
        for name, animation in cases:
            project = os.path.join(home, "bar.tsw")
            with open(project, "w", encoding="latin-1") as bar:
                bar.write(classic)
                if animation:
                    bar.write("[Animation]\n" + animation + "Shine = 1\n")
            _, _, cpu = editor_once(xlib, display, bin_dir, home, [project], seconds)
            print(f"{name:<26}{cpu / seconds * 100:>16.2f} %")
    finally:
        shutil.rmtree(home)


def main():
    modes = {"render": measure_render, "editor": measure_editor, "playing": measure_playing,
             "sizes": measure_sizes, "versus": measure_versus, "batch": measure_batch}
    if len(sys.argv) < 3 or sys.argv[1] not in modes:
        print(__doc__, file=sys.stderr)
        return 2
    default = {"playing": 10, "sizes": 3, "batch": 1000}.get(sys.argv[1], 20)
    count = int(sys.argv[3]) if len(sys.argv) > 3 else default
    modes[sys.argv[1]](os.path.abspath(sys.argv[2]), count)
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""The smallest PNG beside optipng -o7 and zopflipng -m, on generated bars.

    python3 bench/png_small_compare.py BUILD_BIN [COUNT]

Makes COUNT opaque bars (40 unless given) from the classic example with a
fixed seed: random gradients, effect entries, colours and strengths, borders,
built-in-font and system-font texts, and the example's pictures. Each is
written by tsw-render as a plain PNG and with --format png-small; optipng -o7
and zopflipng -m work on the plain one. Prints each bar's sizes, how many
bars tsw-render's file is larger than either tool's, and tsw-render's CPU
time per bar.
"""
import os
import random
import resource
import shutil
import subprocess
import sys
import tempfile

WORDS = ["IRON WOLVES", "raid leader", "Ada", "Maximilian Longname", "LEVEL 60", "Officer", "HIGH SCORE",
         "pixel pusher", "Guild of the North", "1337", "Łukasz", "Café"]


def example(examples, name):
    with open(os.path.join(examples, name), encoding="utf-8", newline="") as f:
        return f.read()


def setting(text, key, value):
    lines = text.split("\r\n")
    for i, line in enumerate(lines):
        if line.startswith(key + " = "):
            lines[i] = key + " = " + str(value)
            return "\r\n".join(lines)
    raise KeyError(key)


def random_bar(base, rng):
    text = base
    for prefix in ("Glow", "Scanline", "Highlight"):
        text = setting(text, "Add%sEffect" % prefix, rng.choice([0, 1, 1]))
        text = setting(text, "%sEffect" % prefix, rng.randrange(0, 5))
        text = setting(text, "%sColor" % prefix, rng.randrange(0, 1 << 24))
        text = setting(text, "%sTransparency" % prefix, rng.randrange(0, 220))
    text = setting(text, "AddBorders", rng.choice([0, 1]))
    text = setting(text, "BordersColor", rng.randrange(0, 1 << 24))
    text = setting(text, "GradientType", rng.choice([0, 1]))
    for key in ("FirstColorR", "FirstColorG", "FirstColorB", "SecondColorR", "SecondColorG", "SecondColorB"):
        text = setting(text, key, rng.randrange(0, 256))
    text = text.replace("TextContent = TANDREL STRIPEWRIGHT", "TextContent = " + rng.choice(WORDS).upper())
    text = text.replace("TextContent = v2.1", "TextContent = " + rng.choice(WORDS))
    return text


def cpu_of_children():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


def main():
    bin_dir = os.path.abspath(sys.argv[1])
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 40
    render = os.path.join(bin_dir, "tsw-render")
    examples = os.path.join(bin_dir, "examples")
    for tool in ("optipng", "zopflipng"):
        if shutil.which(tool) is None:
            sys.exit("%s is missing (Debian: optipng, zopfli)" % tool)
    base = example(examples, "classic.tsw")
    rng = random.Random(20261218)
    work = tempfile.mkdtemp(prefix="tsw-png-compare-")
    larger = 0
    ours_cpu = 0.0
    print("%4s %8s %8s %8s %8s" % ("bar", "plain", "ours", "optipng", "zopfli"))
    try:
        for n in range(count):
            project = os.path.join(work, "bar%d.tsw" % n)
            with open(project, "w", encoding="utf-8", newline="") as f:
                f.write(random_bar(base, rng))
            plain, ours = os.path.join(work, "plain.png"), os.path.join(work, "ours.png")
            subprocess.run([render, project, plain], check=True)
            before = cpu_of_children()
            subprocess.run([render, "--format", "png-small", project, ours], check=True)
            ours_cpu += cpu_of_children() - before
            opti, zopfli = os.path.join(work, "opti.png"), os.path.join(work, "zopfli.png")
            subprocess.run(["optipng", "-quiet", "-o7", "-out", opti, plain], check=True)
            subprocess.run(["zopflipng", "-y", "-m", plain, zopfli], check=True, capture_output=True)
            sizes = [os.path.getsize(p) for p in (plain, ours, opti, zopfli)]
            mark = " <- larger" if sizes[1] > min(sizes[2], sizes[3]) else ""
            larger += bool(mark)
            print("%4d %8d %8d %8d %8d%s" % (n, *sizes, mark), flush=True)
            for p in (opti, zopfli):
                os.remove(p)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("bars where ours is larger than optipng -o7 or zopflipng -m: %d of %d" % (larger, count))
    print("tsw-render --format png-small: %.0f ms of CPU per bar (goal: at most 600)" % (1000 * ours_cpu / count))


if __name__ == "__main__":
    main()

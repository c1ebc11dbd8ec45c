#!/usr/bin/env python3
"""The bar server beside the batch, as a forum meets them.

  serve_bench.py BIN [SECONDS]

BIN is the folder holding tsw-render (e.g. build/bin); SECONDS (10) is the
length of each wrk run. In one run it measures:

  batch      tsw-render --data making 2,000 bars of a template with two
             fields: bars per second of wall time
  uncached   tsw-render serve under wrk, every request a bar not made before
             (a Lua counter per thread in the name): renders per second, and
             whether any answer was not a bar (a status other than 200, or an
             error bar)
  cached     one URL asked again and again, and with its ETag in
             If-None-Match (304): requests per second, and their ratio to the
             uncached rate
  p99        wrk at half the uncached rate, each connection waiting a random
             (exponential) time before each request, so that requests arrive
             spread out as a forum's readers send them: the 99th percentile of
             the latency, with the rate reached
  memory     the server's VmRSS with 1,000 idle connections open, after the
             runs above filled its bar cache (--cache-mb 64), and before

Client and server share the machine's processors: the rates are those of
the two together, which understates the server's own.
"""
import json
import os
import resource
import shutil
import socket
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ROWS = 2000
IDLE_CONNECTIONS = 1000
CACHE_MB = 64  # the server's default --cache-mb

# Every thread's Lua state counts its own answers; done() adds up what the
# threads saw and prints it as one line of JSON. HTTP statuses above 399
# count as wrk's status errors.
WRK_COMMON = r"""
local threads = {}
function setup(thread)
  thread:set("id", #threads)
  table.insert(threads, thread)
end
bad = 0
tsw_errors = 0
function done(summary, latency, requests)
  local bad_total, error_total = 0, 0
  for _, thread in ipairs(threads) do
    bad_total = bad_total + thread:get("bad")
    error_total = error_total + thread:get("tsw_errors")
  end
  local e = summary.errors
  io.write(string.format(
    '{"requests": %d, "seconds": %f, "socket_errors": %d, "bad_status": %d, "error_bars": %d, ' ..
    '"p50_ms": %f, "p99_ms": %f, "mean_ms": %f}\n',
    summary.requests, summary.duration / 1e6, e.connect + e.read + e.write + e.timeout,
    math.max(bad_total, e.status), error_total,
    latency:percentile(50) / 1000, latency:percentile(99) / 1000, latency.mean / 1000))
end
"""

# Reading every answer's headers costs wrk time: only where the answers are
# new bars, each of which might be an error bar.
WRK_NEW_NAMES = r"""
function response(status, headers, body)
  if status ~= 200 then bad = bad + 1 end
  if headers["X-Tsw-Error"] or headers["x-tsw-error"] then tsw_errors = tsw_errors + 1 end
end
counter = 0
function request()
  counter = counter + 1
  return wrk.format("GET", "/bar.png?name=T" .. id .. "-" .. counter .. "&rank=%23" .. counter)
end
"""

# Exponential waits of the given mean, in whole milliseconds (wrk's unit),
# rounded up or down at random so that the mean holds.
WRK_PACED = r"""
mean_delay_ms = 1
function init(args)
  mean_delay_ms = tonumber(args[1])
  math.randomseed(os.time() + id * 7919)
end
function delay()
  local wait = -mean_delay_ms * math.log(1 - math.random())
  return math.floor(wait + math.random())
end
"""


def template(folder):
    """The classic example with its two texts as the fields {name} and {rank}."""
    with open(os.path.join(ROOT, "examples", "classic.tsw"), encoding="latin-1") as source:
        text = source.read()
    text = text.replace("TextContent = TANDREL STRIPEWRIGHT", "TextContent = {name}")
    text = text.replace("TextContent = v2.1", "TextContent = {rank}")
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, "bar.tsw")
    with open(path, "w", encoding="latin-1", newline="") as bar:
        bar.write(text)
    return path


def measure_batch(render, scratch):
    project = template(os.path.join(scratch, "batch"))
    data = os.path.join(scratch, "rows.csv")
    with open(data, "w") as table:
        table.write("name,rank\n")
        for i in range(ROWS):
            table.write(f"MEMBER {i:04d},#{ROWS - i}\n")
    bars = os.path.join(scratch, "bars")
    os.makedirs(bars)
    argv = [render, "--data", data, "--output", os.path.join(bars, "{rank}.png"), project]
    subprocess.run(argv, check=True, stdout=subprocess.DEVNULL)  # warm the page cache and the font names
    start = time.perf_counter()
    subprocess.run(argv, check=True, stdout=subprocess.DEVNULL)
    return ROWS / (time.perf_counter() - start)


class Server:
    def __init__(self, render, templates, log):
        self.log = log
        with open(log, "w") as out:
            self.process = subprocess.Popen([render, "serve", "--templates", templates, "--listen", "127.0.0.1:0",
                                             "--cache-mb", str(CACHE_MB)],
                                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=out)
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline and self.process.poll() is None:
            with open(log) as text:
                for line in text:
                    if line.startswith("tsw-render: listening on "):
                        self.port = int(line.rsplit(":", 1)[1])
                        return
            time.sleep(0.05)
        self.stop()
        raise SystemExit(f"tsw-render serve did not start: {open(log).read()[-2000:]}")

    def rss_mb(self):
        with open(f"/proc/{self.process.pid}/status") as status:
            for line in status:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1]) / 1024
        return 0.0

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


def wrk(scratch, port, script, seconds, connections, path="/", headers=(), arguments=()):
    lua = os.path.join(scratch, "wrk.lua")
    with open(lua, "w") as out:
        out.write(WRK_COMMON + script)
    argv = ["wrk", "-t2", f"-c{connections}", f"-d{seconds}s", "--timeout", "5s", "-s", lua]
    for header in headers:
        argv += ["-H", header]
    argv.append(f"http://127.0.0.1:{port}{path}")
    if arguments:
        argv += ["--", *arguments]
    output = subprocess.run(argv, capture_output=True, text=True, check=True).stdout
    result = json.loads(output.strip().splitlines()[-1])
    result["rate"] = result["requests"] / result["seconds"]
    result["clean"] = result["socket_errors"] == result["bad_status"] == result["error_bars"] == 0
    return result


def etag_of(port, path):
    with socket.create_connection(("127.0.0.1", port)) as connection:
        connection.sendall(f"HEAD {path} HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n".encode())
        head = b""
        while b"\r\n\r\n" not in head:
            chunk = connection.recv(4096)
            if not chunk:
                break
            head += chunk
    for line in head.decode("latin-1").split("\r\n"):
        name, _, value = line.partition(":")
        if name.strip().lower() == "etag":
            return value.strip()
    raise SystemExit(f"no ETag on {path}: {head!r}")


def paced(scratch, port, target, seconds):
    """wrk at TARGET requests a second: each of its connections waits an
    exponential time between requests. The waits are found by trying, as the
    rate a connection reaches also depends on the answers' time."""
    connections = 16
    mean_delay = connections / target * 1000
    result = None
    for _ in range(4):
        result = wrk(scratch, port, WRK_NEW_NAMES + WRK_PACED, max(3, seconds // 2), connections,
                     arguments=[f"{mean_delay:.3f}"])
        if abs(result["rate"] - target) <= 0.05 * target:
            break
        mean_delay *= result["rate"] / target
    return wrk(scratch, port, WRK_NEW_NAMES + WRK_PACED, seconds, connections, arguments=[f"{mean_delay:.3f}"])


def idle_connections_rss(server):
    """VmRSS before and with the idle connections open, and how many of them
    the server kept open."""
    opened = []
    before = server.rss_mb()
    try:
        for _ in range(IDLE_CONNECTIONS):
            opened.append(socket.create_connection(("127.0.0.1", server.port), timeout=5))
        time.sleep(1)
        alive = 0
        for connection in opened:  # none was closed by the server meanwhile
            connection.setblocking(False)
            try:
                alive += connection.recv(1) != b""
            except BlockingIOError:
                alive += 1
        return before, server.rss_mb(), alive
    finally:
        for connection in opened:
            connection.close()


def verdict(ok):
    return "met" if ok else "NOT met"


def main():
    if len(sys.argv) < 2:
        raise SystemExit(__doc__)
    render = os.path.join(sys.argv[1], "tsw-render")
    seconds = int(sys.argv[2]) if len(sys.argv) > 2 else 10
    if not shutil.which("wrk"):
        raise SystemExit("wrk is missing: apt-get install wrk")
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    wanted = IDLE_CONNECTIONS + 256
    if soft < wanted:
        resource.setrlimit(resource.RLIMIT_NOFILE, (min(wanted, hard) if hard != resource.RLIM_INFINITY else wanted,
                                                    hard))
    scratch = tempfile.mkdtemp(prefix="tsw-serve-bench-")
    server = None
    try:
        batch = measure_batch(render, scratch)
        templates = os.path.dirname(template(os.path.join(scratch, "templates")))
        server = Server(render, templates, os.path.join(scratch, "server.log"))
        wrk(scratch, server.port, WRK_NEW_NAMES, 2, 8)  # warm up: fonts, threads, page cache
        uncached = wrk(scratch, server.port, WRK_NEW_NAMES, seconds, 8)
        path = "/bar.png?name=Cached&rank=%231"
        cached = wrk(scratch, server.port, "", seconds, 32, path=path)
        not_modified = wrk(scratch, server.port, "", seconds, 32, path=path,
                           headers=[f"If-None-Match: {etag_of(server.port, path)}"])
        half = paced(scratch, server.port, uncached["rate"] / 2, seconds)
        rss_before, rss, alive = idle_connections_rss(server)
        memory_goal = 64 + CACHE_MB
    finally:
        if server:
            server.stop()
        shutil.rmtree(scratch, ignore_errors=True)

    def problems(result):
        return "" if result["clean"] else (f" ({result['socket_errors']} socket errors, {result['bad_status']} "
                                           f"bad statuses, {result['error_bars']} error bars)")

    cached_ratio = cached["rate"] / uncached["rate"]
    not_modified_ratio = not_modified["rate"] / uncached["rate"]
    rows = [
        (f"batch: tsw-render --data, {ROWS} bars", f"{batch:,.0f} bars/s", "", ""),
        ("serve: a new bar each request (wrk)", f"{uncached['rate']:,.0f} renders/s{problems(uncached)}",
         "no errors", verdict(uncached["clean"])),
        ("serve: one URL again (its cache)", f"{cached['rate']:,.0f} /s, {cached_ratio:.1f}x{problems(cached)}",
         ">= 10x uncached", verdict(cached_ratio >= 10 and cached["clean"])),
        ("serve: If-None-Match, 304", f"{not_modified['rate']:,.0f} /s, {not_modified_ratio:.1f}x"
         f"{problems(not_modified)}", ">= 10x uncached", verdict(not_modified_ratio >= 10 and not_modified["clean"])),
        (f"serve: p99 at {half['rate']:,.0f}/s (half of uncached)",
         f"{half['p99_ms']:.2f} ms (p50 {half['p50_ms']:.2f}){problems(half)}", "<= 10 ms",
         verdict(half["p99_ms"] <= 10 and half["clean"])),
        (f"serve: VmRSS, {alive} of {IDLE_CONNECTIONS} idle connections open",
         f"{rss:.1f} MB ({rss_before:.1f} before)", f"<= {memory_goal} MB",
         verdict(rss <= memory_goal and alive == IDLE_CONNECTIONS)),
    ]
    print(f"{os.cpu_count()} processors, wrk with 2 threads on the same machine, {seconds} s a run")
    print(f"{'what':<50}{'measured':<34}{'goal':<17}")
    for what, measured, goal, met in rows:
        print(f"{what:<50}{measured:<34}{goal:<17}{met}")


if __name__ == "__main__":
    main()

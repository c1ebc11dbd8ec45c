#!/usr/bin/env python3
"""The shipped nginx site, as it stands, in front of two tsw-render serve
instances: real nginx run as this user with everything in a scratch folder,
only its ports and cache folder changed; curl as the readers, each from an
address of its own on the loopback network where it matters.

  nginx_test.py TSW_RENDER SITE_EXAMPLE EXAMPLES_DIR

Exits 77 (skipped) when nginx is not installed.
"""
import concurrent.futures
import grp
import os
import pwd
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from serve_helpers import fetch, free_port, make_templates, png_size, start_server, wait_for_port  # noqa: E402

BAR = (350, 19)


def site_for_test(example, scratch, ports, listen_port):
    """The example with the instances' ports, the cache folder and the
    listening address of this test; each must be found exactly once, so
    that the test follows the example as it changes."""
    with open(example) as source:
        site = source.read()
    for old, new in [("server 127.0.0.1:8081 ", f"server 127.0.0.1:{ports[0]} "),
                     ("server 127.0.0.1:8082 ", f"server 127.0.0.1:{ports[1]} "),
                     ("proxy_cache_path /var/cache/nginx/userbars ", f"proxy_cache_path {scratch}/cache "),
                     ("listen 80;", f"listen 127.0.0.1:{listen_port};"),
                     ("listen [::]:80;", "")]:
        if site.count(old) != 1:
            raise AssertionError(f"{example}: expected {old!r} once, found it {site.count(old)} times")
        site = site.replace(old, new)
    return site


def start_nginx(nginx, scratch, site, port):
    with open(os.path.join(scratch, "site.conf"), "w") as out:
        out.write(site)
    user = ""
    if os.geteuid() == 0:  # else the workers would become nobody, who cannot write here
        user = f"user {pwd.getpwuid(os.getuid()).pw_name} {grp.getgrgid(os.getgid()).gr_name};"
    with open(os.path.join(scratch, "nginx.conf"), "w") as out:
        out.write(f"""{user}
daemon off;
worker_processes 1;
pid {scratch}/nginx.pid;
error_log {scratch}/error.log info;
events {{ worker_connections 1024; }}
http {{
    access_log {scratch}/access.log;
    client_body_temp_path {scratch}/client_body;
    proxy_temp_path {scratch}/proxy;
    fastcgi_temp_path {scratch}/fastcgi;
    uwsgi_temp_path {scratch}/uwsgi;
    scgi_temp_path {scratch}/scgi;
    include {scratch}/site.conf;
}}
""")
    # A process group of its own: its workers go with it, whatever happens.
    process = subprocess.Popen([nginx, "-p", scratch, "-e", f"{scratch}/error.log", "-c", f"{scratch}/nginx.conf"],
                               stdin=subprocess.DEVNULL, start_new_session=True)
    try:
        wait_for_port(port, process)
    except AssertionError as error:
        stop_nginx(process)
        raise AssertionError(f"nginx: {error}: {tail(os.path.join(scratch, 'error.log'))}") from None
    return process


def stop_nginx(process):
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(10)
        except subprocess.TimeoutExpired:
            pass
    try:
        os.killpg(process.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    process.wait()


def tail(path, lines=15):
    try:
        with open(path, errors="replace") as log:
            return "".join(log.readlines()[-lines:])
    except OSError:
        return ""


def check_bars_and_cache(front, instances):
    """A bar through nginx is the instance's own bytes; the same URL again
    comes from the cache, and with its ETag as 304."""
    path = "/bar.png?name=Ada%20Lovelace"
    status, headers, first = fetch(front + path)
    assert status == 200, f"through nginx: {status} {headers}"
    assert headers.get("content-type") == "image/png", headers
    assert png_size(first) == BAR, f"not a {BAR} PNG: {first[:40]!r}"
    assert headers.get("x-cache-status") == "MISS", headers
    for instance in instances:
        _, _, direct = fetch(instance.address + path)
        assert direct == first, f"{instance.address} gives other bytes than nginx passed on"

    status, headers, again = fetch(front + path)
    assert (status, headers.get("x-cache-status")) == (200, "HIT"), f"repeated URL: {status} {headers}"
    assert again == first, "the cached bar differs"
    etag = headers.get("etag")
    assert etag, f"no ETag through nginx: {headers}"
    status, headers, body = fetch(front + path, f"If-None-Match: {etag}")
    assert (status, headers.get("x-cache-status"), body) == (304, "HIT", b""), f"If-None-Match: {status} {headers}"
    print("ok: a bar through nginx is the instances' bytes; repeated, a cache HIT; with its ETag, 304")


def check_limit_per_client(front):
    """A burst from one address beyond the example's limit gets 429; another
    address is served meanwhile."""
    url = front + "/bar.png?name=Burst"
    fetch(url)  # in the cache: the burst measures nginx alone
    argv = ["curl", "-s", "--parallel", "--parallel-max", "50", "--interface", "127.0.0.2", "-w", "%{http_code}\\n"]
    for _ in range(200):
        argv += ["-o", "/dev/null", url]
    codes = subprocess.run(argv, capture_output=True, text=True, timeout=60).stdout.split()
    status, _, body = fetch(url, source="127.0.0.3")
    assert len(codes) == 200 and set(codes) <= {"200", "429"}, f"burst: {sorted(set(codes))} of {len(codes)}"
    assert "429" in codes, "200 requests at once from one address were all served"
    assert "200" in codes, "the burst allowance served nothing"
    assert status == 200 and png_size(body) == BAR, f"another address was limited too: {status}"
    print(f"ok: a burst from one address: {codes.count('200')} served, {codes.count('429')} refused (429); "
          "another address served")


def check_instance_killed(front, instances, error_log):
    """One instance killed (SIGKILL) after 50 of 200 requests for new bars:
    every request still gets its bar, from the other one, though nginx
    met the dead instance."""
    victim, survivor = instances
    done = []

    def one(i):
        # Each reader from an address of its own, so the limit per client
        # does not come into it here.
        status, headers, body = fetch(f"{front}/bar.png?name=Reader{i:03d}", source=f"127.0.1.{i + 1}")
        done.append(i)
        return i, status, headers.get("x-tsw-error"), png_size(body)

    logged_before = len(victim.lines)
    with concurrent.futures.ThreadPoolExecutor(max_workers=6) as pool:
        futures = [pool.submit(one, i) for i in range(200)]
        deadline = time.monotonic() + 60
        while len(done) < 50 and time.monotonic() < deadline:
            time.sleep(0.002)
        assert victim.process.poll() is None, "the instance to kill had already ended"
        served_by_victim = len(victim.lines) - logged_before
        victim.process.send_signal(signal.SIGKILL)
        killed_after = len(done)
        results = [future.result() for future in futures]
    lost = [(i, status, error, size) for i, status, error, size in results if (status, error, size) != (200, None, BAR)]
    assert not lost, f"{len(lost)} of 200 lost after the kill, e.g. {lost[:5]}"
    assert served_by_victim > 0, "the killed instance had served nothing: nginx did not share the load"
    victim_address = f"127.0.0.1:{victim.port}"
    with open(error_log, errors="replace") as log:
        met = [line for line in log if victim_address in line and "upstream" in line]
    assert met, f"nginx never tried the killed instance {victim_address} again"
    print(f"ok: an instance killed after {killed_after} of 200 requests (it had served {served_by_victim}); "
          f"all 200 got their bar; nginx met the dead one: {met[0].split('] ', 1)[-1].strip()[:120]}")


def main():
    render, example, examples_dir = sys.argv[1:4]
    nginx = shutil.which("nginx", path=os.environ.get("PATH", "") + ":/usr/sbin:/sbin")
    if not nginx:
        print("skipped: nginx is not installed (scripts/setup-deps.sh installs nginx-light)")
        return 77
    if not shutil.which("curl"):
        raise SystemExit("curl is not installed (scripts/setup-deps.sh installs it)")
    scratch = tempfile.mkdtemp(prefix="tsw-nginx-")
    instances, front_process = [], None
    try:
        templates = make_templates(os.path.join(scratch, "templates"), examples_dir)
        for _ in range(2):
            instances.append(start_server(render, templates, "--jobs", "1"))
        port = free_port()
        site = site_for_test(example, scratch, [i.port for i in instances], port)
        front_process = start_nginx(nginx, scratch, site, port)
        front = f"http://127.0.0.1:{port}"
        check_bars_and_cache(front, instances)
        check_limit_per_client(front)
        check_instance_killed(front, instances, os.path.join(scratch, "error.log"))
    except AssertionError as error:
        print(f"FAIL: {error}", file=sys.stderr)
        print(f"nginx's error log:\n{tail(os.path.join(scratch, 'error.log'))}", file=sys.stderr)
        for instance in instances:
            print(f"{' '.join(instance.argv)}:\n{instance.log()}", file=sys.stderr)
        return 1
    finally:
        if front_process:
            stop_nginx(front_process)
        for instance in instances:
            instance.stop(signal.SIGKILL)
        shutil.rmtree(scratch, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())

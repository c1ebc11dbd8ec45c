#!/usr/bin/env python3
"""tsw-render serve, met as a forum and its visitors meet it: real curl
requests and raw sockets against the real program, with templates in a
temporary folder.

    serve_test.py TSW_RENDER EXAMPLES_DIR
"""
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from serve_helpers import fetch, png_size, start_server  # noqa: E402

TSW_RENDER = ""
EXAMPLES = ""


def crlf(text):
    return text.replace("\r\n", "\n").replace("\n", "\r\n")


def example(name):
    with open(os.path.join(EXAMPLES, name), encoding="utf-8", newline="") as f:
        return f.read()


def guild_template():
    """The guild example with its guild's name as {name}, its rank as {rank}."""
    text = example("guild.tsw")
    return text.replace("TextContent = IRON WOLVES", "TextContent = {name}").replace(
        "TextContent = raid leader", "TextContent = {rank}")


def heavy_template():
    """The arcade example at 120 frames with its title as {name}: a GIF that
    takes a while to draw."""
    return example("arcade.tsw").replace("Frames = 12", "Frames = 120").replace(
        "TextContent = HIGH SCORE HERO", "TextContent = {name}")


def write(path, text):
    with open(path, "w", encoding="utf-8", newline="") as f:
        f.write(text)


def replace_atomically(path, text):
    write(path + ".new", text)
    os.replace(path + ".new", path)


def raw_request(port, data, timeout=15):
    """Sends `data` and reads until the server closes or `timeout` passes."""
    with socket.create_connection(("127.0.0.1", port), timeout=timeout) as s:
        s.sendall(data)
        s.shutdown(socket.SHUT_WR)
        received = b""
        while True:
            chunk = s.recv(65536)
            if not chunk:
                return received
            received += chunk


class ServeTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="tsw-serve-")
        self.templates = os.path.join(self.folder, "templates")
        os.mkdir(self.templates)
        write(os.path.join(self.templates, "guild.tsw"), guild_template())
        write(os.path.join(self.templates, "heavy.tsw"), heavy_template())
        write(os.path.join(self.templates, "arcade.tsw"), example("arcade.tsw"))
        self.servers = []

    def tearDown(self):
        for server in self.servers:
            server.stop()
        shutil.rmtree(self.folder, ignore_errors=True)

    def serve(self, *options):
        server = start_server(TSW_RENDER, self.templates, *options)
        self.servers.append(server)
        return server

    def batch(self, template, rows_csv, pattern):
        """What tsw-render --data writes for each row: {file name: bytes}."""
        data = os.path.join(self.folder, "rows.csv")
        write(data, rows_csv)
        out = os.path.join(self.folder, "out")
        shutil.rmtree(out, ignore_errors=True)
        os.mkdir(out)
        subprocess.run([TSW_RENDER, "--data", data, "--output", os.path.join(out, pattern),
                        os.path.join(self.templates, template)], check=True, capture_output=True)
        written = {}
        for name in os.listdir(out):
            with open(os.path.join(out, name), "rb") as f:
                written[name] = f.read()
        return written

    def test_bars_equal_what_the_batch_writes(self):
        write(os.path.join(self.templates, "guild.csv"), "key,name,rank\nada,Ada Łukasz,Leader\nbo,Bo,7\n")
        server = self.serve()
        written = self.batch("guild.tsw", "name,rank\nAda Łukasz,Leader\n", "{name}.png")
        status, headers, body = fetch(server.address + "/guild.png?name=Ada%20%C5%81ukasz&rank=Leader")
        self.assertEqual(status, 200)
        self.assertEqual(headers["content-type"], "image/png")
        self.assertEqual(png_size(body), (350, 19))
        self.assertEqual(body, written["Ada Łukasz.png"])
        # The same row from the data file, by its first field.
        status, headers, keyed = fetch(server.address + "/guild/ada.png")
        self.assertEqual((status, keyed), (200, body))
        # '+' is a blank in a query, as forms write it.
        self.assertEqual(fetch(server.address + "/guild.png?rank=Leader&name=Ada+%C5%81ukasz")[2], body)
        # An animated template as a GIF.
        gif = self.batch("arcade.tsw", "x\n1\n", "{x}.gif")["1.gif"]
        status, headers, body = fetch(server.address + "/arcade.gif")
        self.assertEqual((status, headers["content-type"], body), (200, "image/gif", gif))

    def test_etag_not_modified_head_and_methods(self):
        server = self.serve("--max-age", "120")
        url = server.address + "/guild.png?name=Al&rank=1"
        status, headers, bar = fetch(url)
        self.assertEqual(headers["cache-control"], "public, max-age=120")
        etag = headers["etag"]
        self.assertRegex(etag, r'^"[0-9a-f]{40}"$')
        for sent in (etag, "W/" + etag, '"other", ' + etag, "*"):
            status, headers, body = fetch(url, "If-None-Match: " + sent)
            self.assertEqual((status, headers["etag"], body), (304, etag, b""), sent)
        self.assertEqual(fetch(url, 'If-None-Match: "other"')[0], 200)
        # Another value, another tag.
        self.assertNotEqual(fetch(server.address + "/guild.png?name=Bo&rank=1")[1]["etag"], etag)
        reply = raw_request(server.port, b"HEAD /guild.png?name=Al&rank=1 HTTP/1.1\r\nHost: x\r\n"
                                         b"Connection: close\r\n\r\n")
        head, _, rest = reply.partition(b"\r\n\r\n")
        head += b"\r\n"
        self.assertTrue(head.startswith(b"HTTP/1.1 200"), head)
        self.assertIn(b"\r\nETag: " + etag.encode() + b"\r\n", head)
        self.assertIn(b"\r\nContent-Length: %d\r\n" % len(bar), head)
        self.assertEqual(rest, b"")
        for method in ("POST", "PUT", "DELETE", "OPTIONS"):
            status, headers, body = fetch(url, method=method)
            self.assertEqual((status, headers.get("allow")), (405, "GET, HEAD"), method)
        # A body is refused before it is read.
        status, _, _ = fetch(url, method="GET", data="x" * 100)
        self.assertEqual(status, 413)
        # The log has one line per request, without a value.
        log = "\n".join(server.lines)
        self.assertRegex(log, r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ 200 /guild\.png [\d.]+ ms")
        self.assertNotIn("Al", log.replace("Allow", ""))

    def test_hostile_requests(self):
        write(os.path.join(self.templates, "guild.csv"), "key,name,rank\nada,Ada,Leader\n")
        server = self.serve()
        long_value = "x" * 5000
        cases = [
            # (path, status, error header or None for a plain 404)
            ("/../guild.tsw", 404, "no such bar"),
            ("/%2e%2e/%2e%2e/etc/passwd.png", 404, "no such bar"),
            ("/..%2fguild.png", 404, "no such bar"),
            ("/guild.tsw", 404, "no such bar"),
            ("/guild.csv", 404, "no such bar"),
            ("/examples/guild-crest.png", 404, "no bar named examples"),
            ("/nobody.png", 404, "no bar named nobody"),
            ("/guild.png%00.png", 404, "no such bar"),
            ("/guild.png?name=%00&rank=1", 200, "control character in name"),
            ("/guild.png?name=%C3%28&rank=1", 200, "not UTF-8: name"),
            ("/guild.png?name=%ED%A0%80&rank=1", 200, "not UTF-8: name"),
            ("/guild.png?name=" + long_value + "&rank=1", 200, "over 64 characters: name"),
            ("/guild.png?name=a&rank=1&nick=x", 200, "unknown field: nick"),
            ("/guild.png?name=a", 200, "missing field: rank"),
            ("/guild.png?name=a&name=b&rank=1", 200, "field given twice: name"),
            ("/guild.png?name=%zz&rank=1", 200, "malformed query"),
            ("/guild.png?" + "&".join("f%d=1" % i for i in range(1000)), 200, "too many fields"),
            ("/guild/nobody.png", 200, "no row for this key"),
            ("/guild/..%2f..%2fguild.png", 200, "no row for this key"),
            ("/arcade/x.png", 200, "this bar has no data file"),
            ("/guild/ada.png?name=x", 200, "a keyed bar takes no query"),
        ]
        for path, status, error in cases:
            with self.subTest(path=path[:60]):
                got, headers, body = fetch(server.address + path)
                self.assertEqual(got, status)
                self.assertEqual(headers.get("x-tsw-error"), error)
                self.assertEqual(png_size(body), (350, 19))
                if status == 200:
                    self.assertEqual(headers["cache-control"], "public, max-age=60")
        # A 20 KB value makes the request line too long; a 20 KB header field too.
        self.assertEqual(fetch(server.address + "/guild.png?name=" + "x" * 20000 + "&rank=1")[0], 414)
        self.assertEqual(fetch(server.address + "/guild.png?name=a&rank=1", "X-Big: " + "y" * 20000)[0], 431)
        # Far more than the server reads: the answer must still arrive, not a reset.
        reply = raw_request(server.port, b"GET /" + b"a" * 400000 + b" HTTP/1.1\r\nHost: x\r\n\r\n")
        self.assertTrue(reply.startswith(b"HTTP/1.1 414"), reply[:40])
        reply = raw_request(server.port, b"GET / HTTP/1.1\r\n" + b"X-A: b\r\n" * 5000 + b"\r\n")
        self.assertTrue(reply.startswith(b"HTTP/1.1 431"), reply[:40])
        self.assertTrue(raw_request(server.port, b"\x16\x03\x01garbage\r\n\r\n").startswith(b"HTTP/1.1 400"))
        # The server still answers after all of that.
        self.assertEqual(fetch(server.address + "/guild.png?name=a&rank=1")[0], 200)
        self.assertNotIn(long_value, "\n".join(server.lines))

    def test_slow_clients_neither_delay_others_nor_stay(self):
        server = self.serve("--jobs", "1")
        slow = []
        for _ in range(40):
            s = socket.create_connection(("127.0.0.1", server.port))
            s.sendall(b"GET /guild.png?name=a&rank=1 HTTP/1.1\r\n")
            slow.append(s)
        started = time.monotonic()
        for i in range(10):
            self.assertEqual(fetch(server.address + "/guild.png?name=n%d&rank=1" % i)[0], 200)
        self.assertLess(time.monotonic() - started, 5)
        # A byte every 4 s never completes the request: each connection goes
        # 10 s after it opened.
        closed = set()
        deadline = time.monotonic() + 20
        while len(closed) < len(slow) and time.monotonic() < deadline:
            time.sleep(4)
            for n, s in enumerate(slow):
                if n in closed:
                    continue
                try:
                    s.sendall(b"X")
                    s.setblocking(False)
                    if s.recv(1) == b"":
                        closed.add(n)
                except (BlockingIOError,):
                    pass
                except OSError:
                    closed.add(n)
                finally:
                    s.setblocking(True)
        elapsed = time.monotonic() - started
        self.assertEqual(len(closed), len(slow))
        self.assertGreaterEqual(elapsed, 9)
        for s in slow:
            s.close()

    def test_overload_is_turned_away(self):
        server = self.serve("--jobs", "1")
        sockets = []
        for i in range(400):
            s = socket.create_connection(("127.0.0.1", server.port))
            s.sendall(b"GET /heavy.gif?name=n%d HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n" % i)
            sockets.append(s)
        statuses = []
        for s in sockets:
            s.settimeout(120)
            reply = b""
            while True:
                chunk = s.recv(65536)
                if not chunk:
                    break
                reply += chunk
            s.close()
            statuses.append(int(reply.split(b" ", 2)[1]))
            if statuses[-1] == 503:
                self.assertIn(b"\r\nRetry-After: 1\r\n", reply)
        self.assertIn(503, statuses)
        self.assertIn(200, statuses)
        self.assertEqual(set(statuses), {200, 503})

    def test_reload_keeps_requests_in_flight(self):
        server = self.serve("--jobs", "1")
        old = fetch(server.address + "/heavy.gif?name=first")
        results = []
        threads = [threading.Thread(target=lambda n=n: results.append(fetch(server.address + "/heavy.gif?name=r%d" % n)))
                   for n in range(6)]
        for t in threads:
            t.start()
        time.sleep(0.05)
        mark = len(server.lines)
        replace_atomically(os.path.join(self.templates, "heavy.tsw"),
                           heavy_template().replace("Frames = 120", "Frames = 60"))
        server.process.send_signal(signal.SIGHUP)
        for t in threads:
            t.join()
        self.assertEqual(sorted(r[0] for r in results), [200] * 6)
        self.assertTrue(all(r[2][:6] == b"GIF89a" for r in results))
        self.assertTrue(server.wait_for_log(r"3 templates from", after=mark))
        new = fetch(server.address + "/heavy.gif?name=first")
        self.assertEqual(new[0], 200)
        self.assertNotEqual(new[1]["etag"], old[1]["etag"])
        self.assertNotEqual(new[2], old[2])

    def test_a_stop_sends_the_bars_being_drawn(self):
        server = self.serve("--jobs", "1")
        idle = socket.create_connection(("127.0.0.1", server.port))
        results = []
        askers = [threading.Thread(target=lambda n=n: results.append(fetch(server.address + "/heavy.gif?name=s%d" % n)))
                  for n in range(4)]
        for asker in askers:
            asker.start()
        time.sleep(0.2)  # all four asked; one drawn at a time
        server.process.send_signal(signal.SIGTERM)
        for asker in askers:
            asker.join()
        self.assertEqual(server.process.wait(15), 0)
        self.assertEqual([(r[0], r[2][:6]) for r in results], [(200, b"GIF89a")] * 4)
        idle.settimeout(5)
        self.assertEqual(idle.recv(1), b"")  # the connection between requests was closed
        idle.close()
        refused = socket.socket()
        self.assertNotEqual(refused.connect_ex(("127.0.0.1", server.port)), 0)
        refused.close()

    def test_data_file_replaced_while_serving(self):
        data = os.path.join(self.templates, "guild.csv")
        write(data, "key,name,rank\nada,Ada,Leader\n")
        server = self.serve()
        before = fetch(server.address + "/guild/ada.png")
        statuses = []
        stop = threading.Event()

        def keep_asking():
            while not stop.is_set():
                statuses.append(fetch(server.address + "/guild/ada.png")[0])

        asker = threading.Thread(target=keep_asking)
        asker.start()
        time.sleep(0.3)
        mark = len(server.lines)
        replace_atomically(data, "key,name,rank\nada,Ada,Officer\nbo,Bo,1\n")
        self.assertTrue(server.wait_for_log(r"guild: data file read", after=mark, timeout=5))
        stop.set()
        asker.join()
        self.assertEqual(set(statuses), {200})
        after = fetch(server.address + "/guild/ada.png")
        self.assertNotEqual(after[1]["etag"], before[1]["etag"])
        self.assertEqual(after[2], self.batch("guild.tsw", "name,rank\nAda,Officer\n", "{name}.png")["Ada.png"])
        self.assertEqual(fetch(server.address + "/guild/bo.png")[0:2][0], 200)
        self.assertNotIn("x-tsw-error", fetch(server.address + "/guild/bo.png")[1])

    def test_instances_agree_on_tags(self):
        first, second = self.serve(), self.serve()
        for path in ("/guild.png?name=Al&rank=2", "/arcade.gif"):
            a, b = fetch(first.address + path), fetch(second.address + path)
            self.assertEqual(a[1]["etag"], b[1]["etag"])
            self.assertEqual(a[2], b[2])

    def test_broken_template_answers_with_an_error_bar(self):
        write(os.path.join(self.templates, "broken.tsw"), "not a project\n")
        write(os.path.join(self.templates, "bad name.tsw"), guild_template())
        server = self.serve()
        status, headers, body = fetch(server.address + "/broken.png")
        self.assertEqual(status, 200)
        self.assertTrue(headers["x-tsw-error"].startswith("broken: "), headers["x-tsw-error"])
        self.assertEqual(png_size(body), (350, 19))
        self.assertTrue(any(line.startswith("tsw-render: broken.tsw: ") for line in server.lines))
        self.assertEqual(fetch(server.address + "/bad%20name.png")[0], 404)


if __name__ == "__main__":
    TSW_RENDER, EXAMPLES = sys.argv[1], sys.argv[2]
    unittest.main(argv=[sys.argv[0], "-v"] + sys.argv[3:])

"""What the bar server's tests share: a template folder, instances of
tsw-render serve on free ports, curl as the client, and a PNG's size."""
import os
import queue
import re
import signal
import socket
import struct
import subprocess
import tempfile
import threading
import time

LISTENING = re.compile(r"^tsw-render: listening on (\S+):(\d+)$")


def make_templates(folder, examples_dir):
    """FOLDER/bar.tsw: the classic example with its title the field {name}."""
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(examples_dir, "classic.tsw"), encoding="latin-1", newline="") as source:
        text = source.read()
    if "TextContent = TANDREL STRIPEWRIGHT" not in text:
        raise AssertionError("examples/classic.tsw no longer has the title the tests replace")
    with open(os.path.join(folder, "bar.tsw"), "w", encoding="latin-1", newline="") as bar:
        bar.write(text.replace("TextContent = TANDREL STRIPEWRIGHT", "TextContent = {name}"))
    return folder


class Server:
    """One running tsw-render serve. Its stderr is read all along (one line
    per request), so that the pipe never fills."""

    def __init__(self, argv, env=None, timeout=30):
        self.argv = argv
        self.lines = []
        self.process = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.PIPE, text=True, env=env)
        found = queue.Queue()
        self.reader = threading.Thread(target=self._read, args=(found,), daemon=True)
        self.reader.start()
        try:
            self.host, self.port = found.get(timeout=timeout)
        except queue.Empty:
            self.stop()
            raise AssertionError(f"{' '.join(argv)} did not say it was listening: {self.log()}") from None
        if self.port is None:
            raise AssertionError(f"{' '.join(argv)} ended with status {self.process.wait()}: {self.log()}")
        self.address = f"http://{self.host}:{self.port}"

    def _read(self, found):
        told = False
        for line in self.process.stderr:
            line = line.rstrip("\n")
            self.lines.append(line)
            match = LISTENING.match(line)
            if match and not told:
                found.put((match.group(1), int(match.group(2))))
                told = True
        if not told:
            found.put((None, None))

    def log(self):
        return "\n".join(self.lines[-20:])

    def wait_for_log(self, pattern, timeout=10, after=0):
        """Whether a line from number AFTER on matches PATTERN within TIMEOUT s."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if any(re.search(pattern, line) for line in self.lines[after:]):
                return True
            time.sleep(0.05)
        return False

    def stop(self, sig=signal.SIGTERM, timeout=10):
        """Sends SIG; returns the exit status, or None when it had to be killed."""
        if self.process.poll() is not None:
            return self.process.returncode
        self.process.send_signal(sig)
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            return None


def start_server(render, templates, *extra):
    return Server([render, "serve", "--templates", templates, "--listen", "127.0.0.1:0", *extra])


def fetch(url, *headers, method=None, source=None, data=None, timeout=20):
    """One request by curl, from the address SOURCE if given, with DATA as its
    body if given, the path sent as it is: (status, headers with lower-case
    names, body)."""
    handle, body_path = tempfile.mkstemp(prefix="tsw-body-")
    os.close(handle)
    argv = ["curl", "-sS", "--path-as-is", "--max-time", str(timeout), "-D", "-", "-o", body_path]
    if method == "HEAD":
        argv.append("--head")
    elif method:
        argv += ["-X", method]
    if source:
        argv += ["--interface", source]
    if data is not None:
        argv += ["--data-binary", data]
    for header in headers:
        argv += ["-H", header]
    try:
        result = subprocess.run(argv + [url], capture_output=True, timeout=timeout + 5)
        with open(body_path, "rb") as body_file:
            body = body_file.read()
    finally:
        os.remove(body_path)
    if result.returncode != 0:
        raise AssertionError(f"curl {url}: {result.stderr.decode(errors='replace').strip()}")
    head = result.stdout.decode("latin-1").split("\r\n\r\n")[0].split("\r\n")
    status = int(head[0].split()[1])
    fields = {}
    for line in head[1:]:
        name, _, value = line.partition(":")
        fields[name.strip().lower()] = value.strip()
    return status, fields, body


def png_size(data):
    """(width, height) of a PNG, or None when DATA is not one."""
    if len(data) < 33 or data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        return None
    return struct.unpack(">II", data[16:24])


def wait_for_port(port, process, timeout=20):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if process.poll() is not None:
            raise AssertionError(f"it ended with status {process.returncode}")
        try:
            socket.create_connection(("127.0.0.1", port), timeout=1).close()
            return
        except OSError:
            time.sleep(0.05)
    raise AssertionError(f"nothing listens on port {port} after {timeout} s")


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]

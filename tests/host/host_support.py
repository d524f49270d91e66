"""Starting real xmascard-host processes (and, for the PostgreSQL store, a PostgreSQL server of
the test's own, in a temporary folder, as the postgres user) and talking HTTP to them."""

import http.client
import json
import os
import shutil
import signal
import socket
import subprocess
import tempfile
import time
import uuid

PG_BIN = "/usr/lib/postgresql/15/bin"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def fixture_site(source_dir, build_dir, folder):
    """A small site the way the build lays it out: the card's page, its picture, a script with
    a precompressed copy beside it, a wasm and a manifest."""
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(source_dir, "src/backends/web/index.html"), encoding="utf-8") as f:
        page = f.read().replace("@SITE_URL@", "").replace("<!--@SITE_URL_TAG@-->\n", "")
    with open(os.path.join(folder, "index.html"), "w", encoding="utf-8") as f:
        f.write(page)
    shutil.copy(os.path.join(build_dir, "xmas.ddr"), folder)
    with open(os.path.join(folder, "make.html"), "w") as f:
        f.write("<!doctype html><title>maker</title>\n")
    with open(os.path.join(folder, "xmascard.js"), "w") as f:
        f.write("// the card's script\n" + "var x = 1;\n" * 400)
    subprocess.run(["gzip", "-k", "-9", os.path.join(folder, "xmascard.js")], check=True)
    with open(os.path.join(folder, "xmascard.wasm"), "wb") as f:
        f.write(b"\0asm\1\0\0\0" + bytes(4000))
    with open(os.path.join(folder, "manifest.webmanifest"), "w") as f:
        f.write('{"name": "xmascard"}\n')
    with open(os.path.join(folder, ".hidden"), "w") as f:
        f.write("not for anyone\n")
    with open(os.path.join(folder, "csp-hashes.txt"), "w") as f:
        f.write("index.html script sha256-AAAA\n")
    return folder


class Host:
    """One xmascard-host process on a loopback port."""

    def __init__(self, binary, site, store_args, extra=(), port=None):
        self.port = port or free_port()
        self.args = [binary, "--site", site, "--listen", "127.0.0.1:%d" % self.port,
                     *store_args, *extra]
        self.log = tempfile.NamedTemporaryFile(prefix="host-log-", delete=False)
        self.process = subprocess.Popen(self.args, stdout=self.log, stderr=subprocess.STDOUT)
        deadline = time.time() + 15
        while time.time() < deadline:
            if self.process.poll() is not None:
                raise RuntimeError("the host ended at start: " + self.output())
            try:
                with socket.create_connection(("127.0.0.1", self.port), timeout=0.2):
                    return
            except OSError:
                time.sleep(0.05)
        raise RuntimeError("the host did not listen: " + self.output())

    def output(self):
        with open(self.log.name, encoding="utf-8", errors="replace") as f:
            return f.read()

    @property
    def origin(self):
        return "http://127.0.0.1:%d" % self.port

    def request(self, method, path, body=None, headers=None, timeout=30):
        c = http.client.HTTPConnection("127.0.0.1", self.port, timeout=timeout)
        try:
            c.putrequest(method, path, skip_accept_encoding=True)
            for k, v in (headers or {}).items():
                c.putheader(k, v)
            if body is not None:
                c.putheader("Content-Length", str(len(body)))
            c.endheaders(body)
            r = c.getresponse()
            data = r.read()
            return r.status, {k.lower(): v for k, v in r.getheaders()}, data
        finally:
            c.close()

    def publish(self, fields, headers=None):
        body, content_type = multipart(fields)
        h = {"Content-Type": content_type}
        h.update(headers or {})
        status, headers_, data = self.request("POST", "/api/cards", body, h)
        return status, headers_, json.loads(data) if data else None

    def stop(self, sig=signal.SIGTERM, timeout=10):
        if self.process.poll() is None:
            self.process.send_signal(sig)
        try:
            return self.process.wait(timeout)
        finally:
            os.unlink(self.log.name)


def multipart(fields):
    """fields: (name, bytes or str, file name or None) in order, repeats allowed."""
    boundary = "----xmas" + uuid.uuid4().hex
    out = b""
    for name, value, file_name in fields:
        if isinstance(value, str):
            value = value.encode("utf-8")
        disposition = 'form-data; name="%s"' % name
        if file_name:
            disposition += '; filename="%s"' % file_name
        out += ("--%s\r\nContent-Disposition: %s\r\n" % (boundary, disposition)).encode()
        if file_name:
            out += b"Content-Type: application/octet-stream\r\n"
        out += b"\r\n" + value + b"\r\n"
    out += ("--%s--\r\n" % boundary).encode()
    return out, "multipart/form-data; boundary=" + boundary


class Postgres:
    """A PostgreSQL server of the test's own: initdb in a temporary folder owned by postgres,
    listening only on a socket there; the system's cluster is left alone."""

    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix="host-pg-")
        os.chmod(self.folder, 0o755)
        shutil.chown(self.folder, "postgres", "postgres")
        self.data = os.path.join(self.folder, "data")
        self.port = free_port()
        self._as_postgres([PG_BIN + "/initdb", "-D", self.data, "-A", "trust", "-U", "postgres",
                           "--no-sync"])
        self._as_postgres([PG_BIN + "/pg_ctl", "-D", self.data, "-o",
                           "-p %d -k %s -c listen_addresses= -c fsync=off" % (self.port, self.folder),
                           "-l", os.path.join(self.folder, "log"), "-w", "start"])

    def _as_postgres(self, args):
        subprocess.run(["su", "postgres", "-s", "/bin/sh", "-c",
                        " ".join("'%s'" % a for a in args)], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def new_database(self):
        name = "cards_" + uuid.uuid4().hex[:8]
        self._as_postgres([PG_BIN + "/createdb", "-h", self.folder, "-p", str(self.port), "-U", "postgres", name])
        return "postgresql://postgres@/%s?host=%s&port=%d" % (name, self.folder, self.port)

    def close(self):
        self._as_postgres([PG_BIN + "/pg_ctl", "-D", self.data, "-m", "immediate", "stop"])
        shutil.rmtree(self.folder, ignore_errors=True)


def postgres_available():
    return os.geteuid() == 0 and os.path.exists(PG_BIN + "/initdb")

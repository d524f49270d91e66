#!/usr/bin/env python3
"""The card host's figures, in one run on this machine (a benchmark, not a test):

- card pages and previews per second with wrk (64 connections), with their p99, beside the same
  host sending its own static index.html and a static file of the preview's size, and beside
  Debian's nginx sending those same files;
- publishes per second through the loader and the preview (the rate limit lifted);
- the same views with PostgreSQL (a server of its own in a temporary folder);
- the host's memory (VmRSS) after 2,000 and after 10,000 cards; bytes stored per card; CPU
  seconds per publish and per 1,000 views.

Usage: bench/host/measure.py [BUILD_DIR [SITE_DIR]]   (as root for nginx and PostgreSQL)
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "host"))
from host_support import Host, Postgres, free_port, multipart  # noqa: E402

BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
SITE = os.path.abspath(sys.argv[2] if len(sys.argv) > 2 else "build-web/site")
BINARY = os.path.join(BUILD, "xmascard-host")
SECONDS = int(os.environ.get("BENCH_SECONDS", "10"))
NO_LIMIT = ["--uploads-per-hour", "1000000000", "--max-store-mb", "100000"]


def wrk(url, script=None):
    """(requests per second, p99 in ms, requests) of wrk with 64 connections."""
    args = ["wrk", "-t4", "-c64", "-d%ds" % SECONDS, "--latency"]
    if script:
        args += ["-s", script]
    out = subprocess.run(args + [url], capture_output=True, text=True, check=True).stdout
    rate = float(re.search(r"Requests/sec:\s+([0-9.]+)", out).group(1))
    p99 = re.search(r"99%\s+([0-9.]+)(us|ms|s)\b", out)
    scale = {"us": 0.001, "ms": 1.0, "s": 1000.0}[p99.group(2)]
    total = int(re.search(r"(\d+) requests in", out).group(1))
    errors = re.search(r"Non-2xx or 3xx responses: (\d+)", out)
    if errors:
        print("   (%s non-2xx answers)" % errors.group(1))
    return rate, float(p99.group(1)) * scale, total


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def rss_mb(pid):
    with open("/proc/%d/status" % pid) as f:
        return int(re.search(r"VmRSS:\s+(\d+)", f.read()).group(1)) / 1024


def post_script(folder, picture):
    body, kind = multipart([("picture", picture, "card.ddr"), ("greeting", "Happy Holidays", None),
                            ("from", "Love, Ann", None)])
    path = os.path.join(folder, "post.lua")
    body_path = os.path.join(folder, "body.bin")
    with open(body_path, "wb") as f:
        f.write(body)
    with open(path, "w") as f:
        f.write('local f = io.open("%s", "rb")\nwrk.method = "POST"\nwrk.body = f:read("*all")\n'
                'f:close()\nwrk.headers["Content-Type"] = "%s"\nwrk.path = "/api/cards"\n'
                % (body_path, kind))
    return path


def nginx(folder, root, port):
    conf = os.path.join(folder, "nginx.conf")
    with open(conf, "w") as f:
        f.write("""daemon off; master_process on; worker_processes auto; user root;
pid %(d)s/nginx.pid; error_log %(d)s/nginx-error.log;
events { worker_connections 4096; }
http { include /etc/nginx/mime.types; access_log off; sendfile on; tcp_nopush on;
  client_body_temp_path %(d)s; proxy_temp_path %(d)s; fastcgi_temp_path %(d)s;
  uwsgi_temp_path %(d)s; scgi_temp_path %(d)s;
  server { listen 127.0.0.1:%(p)d; root %(r)s; } }
""" % {"d": folder, "p": port, "r": root})
    process = subprocess.Popen(["nginx", "-c", conf, "-p", folder])
    time.sleep(0.5)
    return process


def views(h, card, label):
    rows = []
    for what, path in (("card page /c/ID", "/c/" + card), ("preview.jpg", "/c/%s/preview.jpg" % card)):
        before = cpu_seconds(h.process.pid)
        rate, p99, total = wrk(h.origin + path)
        rows.append((label, what, rate, p99, (cpu_seconds(h.process.pid) - before) / total * 1000))
    return rows


def publish_many(h, picture, count, folder):
    """Publishes until the host holds `count` cards, with wrk's POSTs; returns how many."""
    script = post_script(folder, picture)
    made = 0
    while made < count:
        args = ["wrk", "-t4", "-c32", "-d2s", "-s", script, h.origin + "/api/cards"]
        out = subprocess.run(args, capture_output=True, text=True, check=True).stdout
        made += int(re.search(r"(\d+) requests in", out).group(1))
    return made


def main():
    folder = tempfile.mkdtemp(prefix="host-bench-")
    try:
        with open(os.path.join(SITE, "xmas.ddr"), "rb") as f:
            picture = f.read()
        site = os.path.join(folder, "site")
        shutil.copytree(SITE, site)
        h = Host(BINARY, site, ["--data", os.path.join(folder, "data")], NO_LIMIT)
        status, _, answer = h.publish([("picture", picture, "p.ddr"), ("greeting", "Happy Holidays", None),
                                       ("from", "Love, Ann", None)])
        assert status == 201, answer
        card = answer["id"]
        _, _, preview = h.request("GET", "/c/%s/preview.jpg" % card)
        with open(os.path.join(site, "static-preview.jpg"), "wb") as f:
            f.write(preview)
        h.stop()
        print("The preview is %d bytes; index.html %d bytes (both sent uncompressed: wrk asks for no "
              "gzip)." % (len(preview), os.path.getsize(os.path.join(site, "index.html"))))

        h = Host(BINARY, site, ["--data", os.path.join(folder, "data")], NO_LIMIT)
        nginx_port = free_port()
        web = nginx(folder, site, nginx_port)
        rows = views(h, card, "host, SQLite")
        for what, path in (("static index.html", "/index.html"), ("static file of the preview's size",
                                                                  "/static-preview.jpg")):
            rate, p99, _ = wrk(h.origin + path)
            rows.append(("host", what, rate, p99, None))
            rate, p99, _ = wrk("http://127.0.0.1:%d%s" % (nginx_port, path))
            rows.append(("nginx", what, rate, p99, None))
        web.terminate()
        web.wait()

        before = cpu_seconds(h.process.pid)
        rate, p99, total = wrk(h.origin + "/api/cards", post_script(folder, picture))
        publish_cpu = (cpu_seconds(h.process.pid) - before) / total
        rows.append(("host, SQLite", "publish (loader, writer, preview, commit)", rate, p99, None))

        print("\n%-14s %-42s %10s %9s %14s" % ("server", "what", "per second", "p99 ms", "CPU s/1000"))
        for server, what, rate, p99, cpu in rows:
            print("%-14s %-42s %10.0f %9.2f %14s" % (server, what, rate, p99,
                                                      "%.3f" % cpu if cpu is not None else ""))
        print("CPU per publish: %.4f s" % publish_cpu)
        h.stop()

        # Memory with many cards, on a fresh store.
        data = os.path.join(folder, "many")
        h = Host(BINARY, site, ["--data", data], NO_LIMIT)
        made = 0
        for target in (2000, 10000):
            made += publish_many(h, picture, target - made, folder)
            status, _, body = h.request("GET", "/api/health")
            print("after %d cards: VmRSS %.1f MB" % (made, rss_mb(h.process.pid)))
        h.stop()
        size = sum(os.path.getsize(os.path.join(data, n)) for n in os.listdir(data))
        print("stored: %.1f MB for %d cards, %.0f bytes a card (SQLite file and WAL)" %
              (size / 1e6, made, size / made))

        if os.geteuid() == 0:
            pg = Postgres()
            try:
                database = pg.new_database()
                h = Host(BINARY, site, ["--database", database], NO_LIMIT)
                _, _, answer = h.publish([("picture", picture, "p.ddr"), ("greeting", "Happy Holidays", None)])
                pg_rows = views(h, answer["id"], "host, PostgreSQL")
                before = cpu_seconds(h.process.pid)
                rate, p99, total = wrk(h.origin + "/api/cards", post_script(folder, picture))
                pg_rows.append(("host, PostgreSQL", "publish", rate, p99,
                                (cpu_seconds(h.process.pid) - before) / total * 1000))
                for server, what, rate, p99, cpu in pg_rows:
                    print("%-18s %-38s %10.0f %9.2f %14.3f" % (server, what, rate, p99, cpu))
                h.stop()
            finally:
                pg.close()
    finally:
        shutil.rmtree(folder, ignore_errors=True)


main()

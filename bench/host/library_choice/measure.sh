#!/usr/bin/env bash
# Why the card host uses Boost.Beast and not cpp-httplib: the same 1000-byte answer from each
# library's smallest server, measured with wrk (64 connections, 10 s), and whether each answers
# one more request while 32 clients send their headers a byte a second. (A benchmark, not a
# test.) Needs libcpp-httplib-dev, libboost-dev and wrk.
set -euo pipefail
cd "$(dirname "$0")"
out=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$out"' EXIT
g++ -O2 -std=c++20 httplib_server.cpp -o "$out/httplib_server" -lcpp-httplib -lpthread
g++ -O2 -std=c++20 beast_server.cpp -o "$out/beast_server" -lpthread
"$out/httplib_server" & "$out/beast_server" &
sleep 0.5
for port in 18081 18082; do
  name=$([ $port = 18081 ] && echo "cpp-httplib 0.11.4" || echo "Boost.Beast 1.74 (4 threads)")
  echo "== $name"
  wrk -t4 -c64 -d10s --latency "http://127.0.0.1:$port/" | grep -E "Requests/sec|99%|Latency "
done
python3 slow_clients.py 18081 32 & python3 slow_clients.py 18082 32
wait %3

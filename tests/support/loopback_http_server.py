#!/usr/bin/env python3
"""A small HTTP server on 127.0.0.1 for the tests of the HTTP client and the remote resources.

Serves the files under ROOT (argv[1]) with an ETag and a Last-Modified date, answers conditional
requests with 304, and counts every request per path. Prints the port it listens on as its first
line. Special paths:
  /__stats                 JSON {path: {"requests": n, "conditional": n, "notModified": n}}
  /__reset                 clears the counters
  /status/<code>           answers that status with a short body
  /stall                   reads the request and never answers
  /slow/<file>?chunks=N&delay=S   sends the file in N chunks, S seconds apart
  /endless                 sends a body without end (no Content-Length)
  /endless/<anything>      the same in chunked transfer encoding, for every path below it
  /trickle?bytes=N&interval=S&length=L
                           announces L bytes and sends them N at a time, S seconds apart
A query "cc=<value>" on a file sets its Cache-Control header.
"""
import hashlib
import json
import os
import sys
import threading
import time
import urllib.parse
from email.utils import formatdate, parsedate_to_datetime
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

ROOT = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else ".")
LOCK = threading.Lock()
STATS = {}


def count(path, conditional=False, not_modified=False):
    with LOCK:
        entry = STATS.setdefault(path, {"requests": 0, "conditional": 0, "notModified": 0})
        entry["requests"] += 1
        entry["conditional"] += int(conditional)
        entry["notModified"] += int(not_modified)


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def send_body(self, status, body, headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if body:
            self.wfile.write(body)

    def do_GET(self):
        parsed = urllib.parse.urlsplit(self.path)
        path = urllib.parse.unquote(parsed.path)
        query = urllib.parse.parse_qs(parsed.query)
        conditional = "If-None-Match" in self.headers or "If-Modified-Since" in self.headers
        if path == "/__stats":
            with LOCK:
                body = json.dumps(STATS).encode()
            return self.send_body(200, body, [("Content-Type", "application/json")])
        if path == "/__reset":
            with LOCK:
                STATS.clear()
            return self.send_body(200, b"")
        if path.startswith("/status/"):
            count(path, conditional)
            return self.send_body(int(path[len("/status/"):]), b"status body")
        if path == "/stall":
            count(path, conditional)
            time.sleep(3600)
            return
        if path == "/endless":
            count(path, conditional)
            self.send_response(200)
            self.send_header("Connection", "close")
            self.end_headers()
            chunk = b"x" * 65536
            try:
                while True:
                    self.wfile.write(chunk)
            except OSError:
                return
        if path.startswith("/endless/"):
            count(path, conditional)
            self.send_response(200)
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            chunk = b"%x\r\n" % 65536 + b"e" * 65536 + b"\r\n"
            try:
                while True:
                    self.wfile.write(chunk)
            except OSError:
                return
        if path == "/trickle":
            count(path, conditional)
            step = max(1, int(query.get("bytes", ["2"])[0]))
            interval = float(query.get("interval", ["1"])[0])
            length = max(1, int(query.get("length", ["1000"])[0]))
            self.send_response(200)
            self.send_header("Content-Length", str(length))
            self.send_header("Connection", "close")
            self.end_headers()
            sent = 0
            try:
                while sent < length:
                    chunk = b"t" * min(step, length - sent)
                    self.wfile.write(chunk)
                    self.wfile.flush()
                    sent += len(chunk)
                    time.sleep(interval)
            except OSError:
                pass
            return
        slow = path.startswith("/slow/")
        file_path = path[len("/slow"):] if slow else path
        full = os.path.normpath(os.path.join(ROOT, file_path.lstrip("/")))
        if not full.startswith(ROOT + os.sep) or not os.path.isfile(full):
            count(path, conditional)
            return self.send_body(404, b"not found")
        with open(full, "rb") as f:
            data = f.read()
        etag = '"' + hashlib.sha256(data).hexdigest()[:32] + '"'
        mtime = int(os.path.getmtime(full))
        last_modified = formatdate(mtime, usegmt=True)
        headers = [("ETag", etag), ("Last-Modified", last_modified)]
        if "cc" in query:
            headers.append(("Cache-Control", query["cc"][0]))
        not_modified = False
        if "If-None-Match" in self.headers:
            not_modified = self.headers["If-None-Match"] == etag
        elif "If-Modified-Since" in self.headers:
            try:
                not_modified = parsedate_to_datetime(self.headers["If-Modified-Since"]).timestamp() >= mtime
            except (TypeError, ValueError):
                not_modified = False
        count(path, conditional, not_modified)
        if not_modified:
            self.send_response(304)
            for name, value in headers:
                self.send_header(name, value)
            self.end_headers()
            return
        if not slow:
            return self.send_body(200, data, headers)
        chunks = max(1, int(query.get("chunks", ["4"])[0]))
        delay = float(query.get("delay", ["0.2"])[0])
        self.send_response(200)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        step = max(1, (len(data) + chunks - 1) // chunks)
        for start in range(0, len(data), step):
            self.wfile.write(data[start:start + step])
            self.wfile.flush()
            time.sleep(delay)


class Server(ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        # A client that hangs up (a cancelled or capped request) is expected.
        pass


def main():
    server = Server(("127.0.0.1", 0), Handler)
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()

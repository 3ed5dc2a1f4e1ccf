#!/usr/bin/python3
"""HTTPS stand-in for the publisher's update server, on 127.0.0.1 at a free port.

Serves the files of --root by base name. Paths:
  /<name>            the file (404 when missing)
  /hold/<name>       waits until <root>/release exists, then the file
  /stall/<name>      the headers and the first half of the file, then nothing more
  /to-http/<name>    302 to the same file over plain http
Every request path is appended to <root>/requests.log. Prints "PORT <n>" when ready.
"""
import argparse
import http.server
import os
import ssl
import sys
import threading
import time

ap = argparse.ArgumentParser()
ap.add_argument("--cert", required=True)
ap.add_argument("--key", required=True)
ap.add_argument("--root", required=True)
args = ap.parse_args()
log_lock = threading.Lock()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *a):
        pass

    def send_file_head(self, data, length=None):
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(len(data) if length is None else length))
        self.end_headers()

    def do_GET(self):
        with log_lock, open(os.path.join(args.root, "requests.log"), "a") as f:
            f.write(self.path + "\n")
        parts = self.path.split("?")[0].strip("/").split("/")
        mode, name = (parts[0], parts[-1]) if len(parts) > 1 else ("", parts[0])
        path = os.path.join(args.root, os.path.basename(name))
        if mode == "to-http":
            self.send_response(302)
            self.send_header("Location", "http://127.0.0.1:%d/%s" % (self.server.server_port, name))
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        if mode == "hold":
            for _ in range(1200):
                if os.path.exists(os.path.join(args.root, "release")):
                    break
                time.sleep(0.05)
        if not os.path.isfile(path):
            self.send_response(404)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        with open(path, "rb") as f:
            data = f.read()
        self.send_file_head(data)
        if mode == "stall":
            self.wfile.write(data[: len(data) // 2])
            self.wfile.flush()
            # Hold the connection until the client goes (or the test ends).
            for _ in range(1200):
                time.sleep(0.1)
                try:
                    self.connection.settimeout(0.01)
                    if self.connection.recv(1) == b"":
                        return
                except (ssl.SSLWantReadError, TimeoutError, OSError):
                    pass
            return
        self.wfile.write(data)


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(args.cert, args.key)
server.socket = context.wrap_socket(server.socket, server_side=True)
print("PORT %d" % server.server_port, flush=True)
server.serve_forever()

#!/usr/bin/env python3
# A small HTTP server on loopback for the tests (on 127.0.0.1, or the loopback address given; HTTPS with
# "--certificate FILE --key FILE"): prints its port, then answers the routes below.
import sys
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

from tls_listener import serve_tls


def pattern(n):
    return bytes(ord('a') + i % 26 for i in range(n))


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def reply(self, status, body, headers=()):
        self.send_response(status)
        for k, v in headers:
            self.send_header(k, v)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        p = self.path
        if p.startswith("/size/"):
            self.reply(200, pattern(int(p[6:])))
        elif p == "/empty":
            self.reply(200, b"")
        elif p == "/agent":
            self.reply(200, (self.headers.get("User-Agent") or "").encode())
        elif p == "/headers":
            self.reply(200, str(self.headers).encode())
        elif p.startswith("/echo"):
            self.reply(200, p.encode())
        elif p == "/redirect":
            self.reply(302, b"", [("Location", "/size/10")])
        elif p.startswith("/redirect-to?"):
            self.reply(302, b"", [("Location", p[len("/redirect-to?"):])])
        elif p == "/missing":
            self.reply(404, b"not here")
        elif p.startswith("/chunked/"):
            # The body in small pieces, so that a reader gathers it across several arrivals.
            data = pattern(int(p[9:]))
            self.send_response(200)
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            for i in range(0, len(data), 1000):
                piece = data[i:i + 1000]
                self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
                self.wfile.flush()
                time.sleep(0.002)
            self.wfile.write(b"0\r\n\r\n")
        elif p == "/hang":
            time.sleep(3600)
        else:
            self.reply(404, b"")


args = sys.argv[1:]
tls = None
if "--certificate" in args:
    at = args.index("--certificate")
    tls = (args[at + 1], args[args.index("--key") + 1])
    del args[at:at + 2]
    del args[args.index("--key"):args.index("--key") + 2]
# A loopback address of the caller's choice (the one the host's own name has), else 127.0.0.1.
server = ThreadingHTTPServer((args[0] if args else "127.0.0.1", 0), Handler)
server.daemon_threads = True
if tls:
    serve_tls(server, *tls)
print(server.server_address[1], flush=True)
server.serve_forever()

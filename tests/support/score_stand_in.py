#!/usr/bin/env python3
# The scoring service's stand-in: a loopback HTTPS server (plain HTTP without a certificate) that keeps accounts and
# scores, checks every score request's check value, and answers with the service's short replies. It prints its
# port, then serves until it is ended. The tests run it (tests/support/ScoreStandIn.*), and scripts/try-scores.sh
# runs it for the game started by hand.
#
#   --prefix ABC            the three letters that start every check value
#   --certificate FILE      the server's certificate (PEM), with --key FILE its private key: TLS
#   --port N                the port to listen on (a free one when not given)
#   --path /api/            the path of the service; the base address is https://127.0.0.1:PORT/api/
#   --log FILE              one line per request: the reply, the action, then key=value pairs as decoded
#   --account L:P:E         an account that exists from the start (login, password, e-mail)
#   --fault KIND            refuse: every request is refused; unknown: every reply is "1\n";
#                           hang: requests are read and never answered; close: the connection is closed unanswered
#
# Replies. set_user: 1 account made, 2 the account exists with this password, -1 login refused (bad form, or
# taken with another password), -2 e-mail refused (bad form, or used by another login). set_score: 1 first score of
# this game and mode for the login, 2 a score replaced, -1 unknown login or wrong password, -2 a request that lacks
# or garbles a value, -3 a check value that does not match.
import argparse
import hashlib
import re
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

from tls_listener import serve_tls

HANG_SECONDS = 60


def decode(text):
    # RFC 3986 percent-decoding: "%XX" is a byte; "+" is a plus sign, never a blank.
    out = bytearray()
    i = 0
    raw = text.encode("latin-1", "replace")
    while i < len(raw):
        c = raw[i]
        if c == 0x25 and i + 2 < len(raw) and re.fullmatch(rb"[0-9A-Fa-f]{2}", raw[i + 1:i + 3]):
            out.append(int(raw[i + 1:i + 3], 16))
            i += 3
        else:
            out.append(c)
            i += 1
    return out.decode("utf-8", "replace")


def parse_query(query):
    pairs = []
    for part in query.split("&"):
        if not part:
            continue
        key, _, value = part.partition("=")
        pairs.append((decode(key), decode(value)))
    return pairs


def low_bytes(text):
    # The client signs each UTF-16 unit's low byte.
    data = bytearray()
    for ch in text:
        code = ord(ch)
        if code > 0xFFFF:
            code -= 0x10000
            data.append((0xD800 + (code >> 10)) & 0xFF)
            data.append((0xDC00 + (code & 0x3FF)) & 0xFF)
        else:
            data.append(code & 0xFF)
    return bytes(data)


class Service:
    def __init__(self, args):
        self.prefix = args.prefix
        self.path = args.path
        self.log = args.log
        self.fault = args.fault
        self.base = None
        self.lock = threading.Lock()
        self.accounts = {}  # login -> (password, e-mail)
        self.scores = {}  # (login, game, mode kind) -> the decoded query
        for spec in args.account or []:
            login, password, email = spec.split(":", 2)
            self.accounts[login] = (password, email)

    def record(self, reply, action, pairs):
        if not self.log:
            return
        fields = "\t".join("%s=%s" % (k, v) for k, v in pairs)
        with open(self.log, "a", encoding="utf-8") as f:
            f.write("%s\t%s\t%s\n" % (reply, action, fields))

    def set_user(self, values):
        login, password, email = values.get("login"), values.get("password"), values.get("email")
        if login is None or password is None or email is None:
            return "-1"
        if not re.fullmatch(r"[A-Za-z0-9]{1,12}", login) or not (0 < len(password) <= 12):
            return "-1"
        if not re.fullmatch(r"[^@\s]+@[^@\s]+", email) or len(email) > 32:
            return "-2"
        known = self.accounts.get(login)
        if known:
            return "2" if known[0] == password else "-1"
        if any(e == email for _, e in self.accounts.values()):
            return "-2"
        self.accounts[login] = (password, email)
        return "1"

    def set_score(self, query, values, pairs):
        login, password = values.get("login"), values.get("password")
        known = self.accounts.get(login) if login is not None else None
        if not known or known[0] != password:
            return "-1"
        required = ("plateforme", "jeu", "version", "date", "crc")
        if any(k not in values for k in required) or not re.fullmatch(r"-?[0-9]+", values["version"]):
            return "-2"
        if not re.fullmatch(r"[0-9]{4}-[0-9]{2}-[0-9]{2}_[0-9]{6}", values["date"]):
            return "-2"
        levels = sorted(int(k[5:]) for k in values if re.fullmatch(r"score[0-9]+", k))
        if not levels or levels != list(range(1, len(levels) + 1)):
            return "-2"
        kinds = set()
        for n in levels:
            if not re.fullmatch(r"[0-9]+", values["score%d" % n]) or values.get("mode%d" % n) not in (
                    "story", "timeattack"):
                return "-2"
            kinds.add(values["mode%d" % n])
        if len(kinds) != 1:
            return "-2"
        # The check value covers the whole request up to the date, as the client composed it before escaping.
        cut = query.rfind("&crc=")
        if cut < 0:
            return "-2"
        signed = self.base + "?" + decode(query[:cut])
        expected = hashlib.md5(self.prefix.encode("ascii") + low_bytes(signed)).hexdigest()
        if values["crc"] != expected:
            return "-3"
        key = (login, values["jeu"], kinds.pop())
        reply = "2" if key in self.scores else "1"
        self.scores[key] = pairs
        return reply

    def answer(self, raw_path):
        path, _, query = raw_path.partition("?")
        pairs = parse_query(query)
        values = dict(pairs)
        action = values.get("action", "")
        with self.lock:
            if decode(path) != self.path:
                reply = "-2"
            elif self.fault == "refuse":
                reply = "-1" if action == "set_user" else "-2"
            elif self.fault == "unknown":
                reply = "1\n"
            elif action == "set_user":
                reply = self.set_user(values)
            elif action == "set_score":
                reply = self.set_score(query, values, pairs)
            else:
                reply = "-2"
            self.record(reply.strip() if self.fault != "unknown" else "1\\n", action, pairs)
        return reply


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    service = None

    def log_message(self, *args):
        pass

    def do_GET(self):
        s = self.service
        if s.fault == "close":
            s.record("closed", "", parse_query(self.path.partition("?")[2]))
            self.close_connection = True
            return
        if s.fault == "hang":
            s.record("hung", "", parse_query(self.path.partition("?")[2]))
            # Bounded: the client gives up long before.
            deadline = time.monotonic() + HANG_SECONDS
            while time.monotonic() < deadline:
                time.sleep(0.1)
            self.close_connection = True
            return
        body = s.answer(self.path).encode("ascii")
        self.send_response(200)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--prefix", required=True)
    parser.add_argument("--path", default="/api/")
    parser.add_argument("--log")
    parser.add_argument("--account", action="append")
    parser.add_argument("--fault", choices=("refuse", "unknown", "hang", "close"))
    parser.add_argument("--certificate")
    parser.add_argument("--key")
    parser.add_argument("--port", type=int, default=0)
    args = parser.parse_args()
    service = Service(args)
    Handler.service = service
    server = ThreadingHTTPServer(("127.0.0.1", args.port), Handler)
    server.daemon_threads = True
    if args.certificate:
        serve_tls(server, args.certificate, args.key)
    service.base = "%s://127.0.0.1:%d%s" % ("https" if args.certificate else "http", server.server_address[1],
                                             service.path)
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())

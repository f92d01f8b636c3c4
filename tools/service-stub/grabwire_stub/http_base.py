"""HTTP request handling shared by every endpoint: body reading, answers, faults, the log."""

import os
import select
import socket
import sys
import time
import traceback
from http.server import BaseHTTPRequestHandler
from urllib.parse import urlsplit

DEFAULT_FAULT_TEXT = "Service temporarily unavailable"
DEFAULT_FAULT_MESSAGE = "The service failed on purpose"
PIECE = 256 * 1024
HUGE_SIZE = 200_000_000


class ClientGone(Exception):
    """The program closed the connection before the exchange ended."""


class CutDone(Exception):
    """A cut fault ended the exchange on purpose."""


class Throttle:
    """Keeps the average rate at most rate bytes per second."""

    def __init__(self, rate):
        self.rate = rate
        self.start = time.monotonic()
        self.done = 0

    @property
    def piece(self):
        return max(1, min(PIECE, self.rate // 20))

    def pace(self, n):
        self.done += n
        due = self.start + self.done / self.rate
        delay = due - time.monotonic()
        if delay > 0:
            time.sleep(delay)


class StubHandler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "GrabwireStub/1.0"
    sys_version = ""
    timeout = 300   # idle keep-alive connections

    # -- framework hooks -----------------------------------------------------------------
    @property
    def app(self):
        return self.server.app

    def log_message(self, fmt, *args):
        if self.app.cfg.verbose:
            sys.stderr.write("stub http: " + (fmt % args) + "\n")

    def parse_request(self):
        # The program appends some values unencoded; a blank in one must not split the line.
        line = self.raw_requestline.rstrip(b"\r\n")
        words = line.split(b" ")
        if len(words) > 3 and words[-1].startswith(b"HTTP/"):
            self.raw_requestline = b" ".join(
                [words[0], b"%20".join(words[1:-1]), words[-1]]) + b"\r\n"
        return super().parse_request()

    def do_GET(self):
        self._handle("GET")

    def do_POST(self):
        self._handle("POST")

    def do_PUT(self):
        self._handle("PUT")

    def do_DELETE(self):
        self._handle("DELETE")

    # -- one exchange --------------------------------------------------------------------
    def _handle(self, method):
        try:
            target = self.path.encode("latin-1").decode("utf-8")
        except UnicodeError:
            target = self.path
        self.target = target
        self.split = urlsplit(target)
        self.bytes_in = 0
        self.bytes_out = 0
        self.status = None
        self.fault = None
        self._body = None
        if self.split.path.startswith("/_stub/"):
            self.entry_id = None
            self._guard(lambda: self.app.control(self, method))
            return
        self.fault = self.app.faults.take("http", method, target)
        self.auth = self.app.accounts.check(self.headers.get("Authorization"))
        self.entry_id = self.app.log.start(
            proto="http", method=method, target=target, path=self.split.path,
            query=self.split.query, user_agent=self.headers.get("User-Agent"),
            auth=self.auth.as_log(), headers=dict(self.headers.items()),
            fault=self.fault.kind if self.fault else None,
            listener=getattr(self.server, "listener", "service"))
        outcome = self._guard(lambda: self._run(method))
        self.app.log.finish(self.entry_id, outcome, status=self.status,
                            bytes_in=self.bytes_in, bytes_out=self.bytes_out)

    def _guard(self, action):
        try:
            return action() or "complete"
        except CutDone:
            self.close_connection = True
            return "cut"
        except (ClientGone, ConnectionError, socket.timeout):
            self.close_connection = True
            return "client-closed"
        except Exception:   # a fault of the stand-in itself: say so, keep serving
            traceback.print_exc(file=sys.stderr)
            self.close_connection = True
            if self.status is None:
                try:
                    self.fault = None
                    self.respond_text(500, "Internal error of the service stand-in")
                except OSError:
                    pass
            return "server-error"

    def _run(self, method):
        fault = self.fault
        kind = fault.kind if fault else None
        if kind == "drop":
            self.close_connection = True
            self.connection.shutdown(socket.SHUT_RDWR)
            return "dropped"
        if kind in ("huge", "endless") or (kind == "trickle" and "body" in fault.params):
            self.drain()
            if kind == "huge":
                return self.respond_flood(fault.int("size", HUGE_SIZE), fault.int("announce", 1))
            if kind == "endless":
                return self.respond_flood(None, False)
            return self.respond(200, fault.text("body").encode(), "text/xml; charset=utf-8")
        if kind in ("hang", "notxml", "raw", "status", "error"):
            self.drain()
            if kind == "hang":
                return self.hang(fault.int("seconds", 300))
            if kind == "notxml":
                return self.respond(200, fault.text("text", DEFAULT_FAULT_TEXT).encode(),
                                    "text/plain; charset=utf-8")
            if kind == "raw":
                return self.respond(fault.int("status", 200), fault.text("body").encode(),
                                    fault.text("ctype", "text/xml; charset=utf-8"))
            if kind == "status":
                code = fault.int("code", 500)
                return self.respond(code, fault.text("text", self.responses.get(
                    code, ("Error",))[0]).encode(), "text/plain; charset=utf-8")
            return self.app.error_answer(self, method,
                                         fault.text("message", DEFAULT_FAULT_MESSAGE))
        return self.app.dispatch(self, method)

    # -- request body --------------------------------------------------------------------
    def _pieces(self):
        """The request body in pieces, honouring slow and request-side cut faults."""
        fault = self.fault
        throttle = None
        if fault and fault.kind == "slow":
            throttle = Throttle(fault.int("rate", 1))
            # A small receive buffer makes the program's sender feel the throttle.
            self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 8192)
        cut_at = None
        if fault and fault.kind == "cut" and fault.text("side", "response") == "request":
            cut_at = fault.int("at", max(1, int(self.headers.get("Content-Length") or 0) // 2))
        piece = throttle.piece if throttle else PIECE
        for data in self._raw_pieces(piece):
            if cut_at is not None and self.bytes_in + len(data) >= cut_at:
                data = data[:cut_at - self.bytes_in]
                self.bytes_in += len(data)
                yield data
                self.connection.shutdown(socket.SHUT_RDWR)
                raise CutDone()
            self.bytes_in += len(data)
            if throttle:
                throttle.pace(len(data))
            yield data

    def _raw_pieces(self, piece):
        if "chunked" in (self.headers.get("Transfer-Encoding") or "").lower():
            while True:
                line = self.rfile.readline(1024)
                if not line:
                    raise ClientGone()
                size = int(line.split(b";")[0].strip() or b"0", 16)
                if size == 0:
                    while self.rfile.readline(1024) not in (b"\r\n", b"\n", b""):
                        pass
                    return
                yield from self._exact(size, piece)
                self.rfile.readline(8)
            return
        yield from self._exact(int(self.headers.get("Content-Length") or 0), piece)

    def _exact(self, length, piece):
        remaining = length
        while remaining > 0:
            data = self.rfile.read(min(piece, remaining))
            if not data:
                raise ClientGone()
            remaining -= len(data)
            yield data

    def read_body(self, consume):
        # One reader per request, so a second call goes on where the first stopped.
        if self._body is None:
            self._body = self._pieces()
        for data in self._body:
            consume(data)

    def drain(self):
        """Reads what is left of the body, so the answer can follow on the same connection."""
        self.read_body(lambda data: None)

    # -- answers -------------------------------------------------------------------------
    def respond(self, status, body, ctype, headers=()):
        return self.respond_stream(status, ctype, len(body), iter([body]), headers)

    def respond_text(self, status, text):
        return self.respond(status, text.encode("utf-8"), "text/plain; charset=utf-8")

    def respond_xml(self, body):
        return self.respond(200, body, "text/xml; charset=utf-8")

    def respond_html(self, status, body):
        return self.respond(status, body, "text/html; charset=utf-8")

    def respond_file(self, path, ctype, headers=()):
        size = os.path.getsize(path)

        def chunks():
            with open(path, "rb") as source:
                while True:
                    data = source.read(PIECE)
                    if not data:
                        return
                    yield data
        return self.respond_stream(200, ctype, size, chunks(), headers)

    def challenge(self):
        """No credentials where the service needs them: ask for them."""
        return self.respond(401, b"Authorization required", "text/plain; charset=utf-8",
                            [("WWW-Authenticate", 'Basic realm="Grabwire"')])

    def respond_stream(self, status, ctype, length, chunks, headers=()):
        fault = self.fault
        kind = fault.kind if fault else None
        if kind == "wrongsize":
            length, chunks = _resize(length, chunks, fault.int("delta", -1))
        cut_at = None
        if kind == "cut" and fault.text("side", "response") == "response":
            cut_at = min(fault.int("at", length // 2), length)
        throttle = Throttle(fault.int("rate", 1)) if kind == "slow" else None
        if throttle:
            self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_SNDBUF, 8192)
        trickle = fault.int("interval", 500) / 1000.0 if kind == "trickle" else None
        self.status = status
        try:
            self.send_response(status)
            self.send_header("Content-Type", ctype)
            self.send_header("Content-Length", str(length))
            for name, value in headers:
                self.send_header(name, value)
            self.end_headers()
            piece = 1 if trickle else throttle.piece if throttle else PIECE
            for data in chunks:
                for start in range(0, len(data), piece):
                    block = data[start:start + piece]
                    if trickle and self.bytes_out > 0:
                        time.sleep(trickle)
                    if cut_at is not None and self.bytes_out + len(block) >= cut_at:
                        self.wfile.write(block[:cut_at - self.bytes_out])
                        self.bytes_out = cut_at
                        self.wfile.flush()
                        self.connection.shutdown(socket.SHUT_RDWR)
                        raise CutDone()
                    self.wfile.write(block)
                    self.bytes_out += len(block)
                    if throttle:
                        throttle.pace(len(block))
            self.wfile.flush()
        except (BrokenPipeError, ConnectionResetError):
            raise ClientGone() from None
        return None

    def respond_flood(self, total, announce):
        """An answer of total bytes (None: without end) that looks like the start of an XML
        document, written as fast as the program takes it; with announce its length is in the
        header, otherwise it ends when the connection closes."""
        self.status = 200
        self.close_connection = True
        block = b"x" * PIECE
        try:
            self.send_response(200)
            self.send_header("Content-Type", "text/xml; charset=utf-8")
            if total is not None and announce:
                self.send_header("Content-Length", str(total))
            else:
                self.send_header("Connection", "close")
            self.end_headers()
            head = b"<xml><url>"[:total]
            self.wfile.write(head)
            self.bytes_out += len(head)
            while total is None or self.bytes_out < total:
                n = PIECE if total is None else min(PIECE, total - self.bytes_out)
                self.wfile.write(block[:n])
                self.bytes_out += n
            self.wfile.flush()
        except (BrokenPipeError, ConnectionResetError):
            raise ClientGone() from None
        return None

    def hang(self, seconds):
        """Sends nothing; returns once the program closed the connection or time ran out."""
        self.close_connection = True
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            readable, _, _ = select.select([self.connection], [], [], 0.1)
            if readable:
                try:
                    data = self.connection.recv(65536)
                except ConnectionError:
                    data = b""
                if not data:
                    return "client-closed"
        return "hang-timeout"


def _resize(length, chunks, delta):
    """An answer body delta bytes longer (padded with '#') or shorter than it should be."""
    target = max(0, length + delta)

    def resized():
        sent = 0
        for data in chunks:
            data = data[:target - sent]
            sent += len(data)
            if data:
                yield data
        if sent < target:
            yield b"#" * (target - sent)
    return target, resized()

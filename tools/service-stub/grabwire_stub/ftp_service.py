"""FTP: the service's intake "/incoming/" and the accounts standing for users' own servers."""

import os
import socket
import threading
import time

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer

INTAKE_PERMS = "elw"            # change into the intake, list it, store into it
USER_PERMS = "elradfmwMT"       # a user's own server allows everything


def make_server(app, sock):
    """An FTP server on an already bound and listening socket."""
    storage = app.storage
    authorizer = DummyAuthorizer()
    authorizer.add_user(app.cfg.effective_ftp_user(), app.cfg.ftp_password,
                        storage.intake_root, perm=INTAKE_PERMS)
    for name, password in app.cfg.ftp_accounts.items():
        authorizer.add_user(name, password, storage.ftp_home(name, create=True),
                            perm=USER_PERMS)

    class DTP(ThrottledDTPHandler):
        """Data connections, throttled while an FTP "slow" fault is armed."""

        def __init__(self, sock, cmd_channel):
            fault = app.faults.take("ftp", "", "")
            rate = fault.int("rate", 1) if fault is not None else 0
            self.read_limit = self.write_limit = rate
            self._paced_start = None
            self._paced_bytes = 0
            super().__init__(sock, cmd_channel)
            if rate:
                # Small buffers so the sender feels the pace at once, not after a burst.
                piece = max(512, min(65536, rate // 20))
                self.ac_in_buffer_size = self.ac_out_buffer_size = piece
                sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 8192)
                sock.setsockopt(socket.SOL_SOCKET, socket.SO_SNDBUF, 8192)

        def _throttle_bandwidth(self, len_chunk, max_speed):
            # An even pace from the first byte (the library's own allows a one-second burst).
            now = time.monotonic()
            if self._paced_start is None:
                self._paced_start = now
            self._paced_bytes += len_chunk
            delay = self._paced_start + self._paced_bytes / max_speed - now
            if delay <= 0.001:
                return

            def resume():
                self.add_channel(events=self.ioloop.READ if self.receive
                                 else self.ioloop.WRITE)

            self.del_channel()
            self._cancel_throttler()
            self._throttler = self.ioloop.call_later(delay, resume, _errback=self.handle_error)

    class Handler(FTPHandler):
        banner = "Grabwire service stand-in FTP ready."
        authorizer = None
        dtp_handler = DTP
        permit_foreign_addresses = False
        permit_privileged_ports = False
        auth_failed_timeout = 0.2   # refuse quickly: the callers are tests and the program

        def _event(self, event, outcome="complete", **fields):
            app.log.event(proto="ftp", event=event, user=self.username,
                          local_port=self.socket.getsockname()[1] if self.socket else None,
                          outcome=outcome, **fields)

        def _ftp_path(self, file):
            try:
                return self.fs.fs2ftp(file)
            except Exception:   # the handler may already be closing
                return os.path.basename(file)

        def on_login(self, username):
            self._event("login")

        def on_login_failed(self, username, password):
            app.log.event(proto="ftp", event="login-failed", user=username,
                          outcome="refused")

        def on_file_received(self, file):
            self._event("stored", path=self._ftp_path(file), size=os.path.getsize(file))

        def on_incomplete_file_received(self, file):
            # The sender went away mid-transfer: the service keeps no half file.
            self._event("store-incomplete", outcome="client-closed", path=self._ftp_path(file))
            try:
                os.remove(file)
            except OSError:
                pass

        def ftp_PASV(self, line):
            self._event("pasv")
            return super().ftp_PASV(line)

        def ftp_PORT(self, line):
            self._event("port")
            return super().ftp_PORT(line)

        def ftp_ABOR(self, line):
            self._event("abor")
            return super().ftp_ABOR(line)

    Handler.authorizer = authorizer
    server = FTPServer(sock, Handler)
    server.max_cons = 256
    return server


class FTPThread(threading.Thread):
    """Runs the FTP server's event loop; stop() ends it and closes every connection."""

    def __init__(self, server):
        super().__init__(name="ftp", daemon=True)
        self.server = server
        self._stop_flag = threading.Event()

    def run(self):
        while not self._stop_flag.is_set():
            self.server.ioloop.loop(timeout=0.05, blocking=False)
        self.server.close_all()

    def stop(self):
        self._stop_flag.set()
        self.join(5)

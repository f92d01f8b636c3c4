"""Starting and stopping one stand-in: the service port, the FTP port, the shared state."""

import socket
import threading
from http.server import ThreadingHTTPServer

from .app import App
from .config import LOOPBACK
from .ftp_service import FTPThread, make_server
from .http_base import StubHandler
from .mux import ServicePort


def _listen(port):
    sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    try:
        sock.bind((LOOPBACK, port))
    except OSError:
        sock.close()
        raise
    sock.listen(128)
    return sock


class HTTPService(ThreadingHTTPServer):
    """Never listens itself: the service port hands it the connections that speak HTTP."""
    daemon_threads = True


class ForeignService(ThreadingHTTPServer):
    """A plain HTTP port with the same pages, standing for another host that an answer names:
    its requests are logged with the listener "foreign"."""
    daemon_threads = True
    listener = "foreign"


class _ForeignThread(threading.Thread):
    def __init__(self, httpd):
        super().__init__(name="stub-foreign", daemon=True)
        self.httpd = httpd

    def run(self):
        self.httpd.serve_forever(poll_interval=0.2)

    def stop(self):
        self.httpd.shutdown()
        self.httpd.server_close()


class Stub:
    def __init__(self, cfg):
        self.cfg = cfg
        self.app = None
        self._parts = []

    def start(self):
        cfg = self.cfg
        service_sock = _listen(cfg.port)
        try:
            ftp_sock = _listen(cfg.ftp_port)
        except OSError:
            service_sock.close()
            raise
        try:
            foreign = ForeignService((LOOPBACK, cfg.foreign_port), StubHandler)
        except OSError:
            service_sock.close()
            ftp_sock.close()
            raise
        cfg.port = service_sock.getsockname()[1]
        cfg.ftp_port = ftp_sock.getsockname()[1]
        cfg.foreign_port = foreign.server_address[1]
        # The intake's default user name carries the host, known only now.
        self.app = App(cfg)
        httpd = HTTPService((LOOPBACK, cfg.port), StubHandler, bind_and_activate=False)
        httpd.app = self.app
        ftp = FTPThread(make_server(self.app, ftp_sock))
        foreign.app = self.app
        port = ServicePort(service_sock, httpd, (LOOPBACK, cfg.ftp_port), cfg.mux_wait)
        foreign_thread = _ForeignThread(foreign)
        ftp.start()
        port.start()
        foreign_thread.start()
        self._parts = [port, ftp, foreign_thread]
        return self

    def ready_line(self):
        cfg = self.cfg
        return (f"READY host={cfg.host} http={LOOPBACK}:{cfg.port} ftp={LOOPBACK}:{cfg.ftp_port} "
                f"guest={cfg.guest} ftp_user={cfg.effective_ftp_user()} "
                f"ftp_password={cfg.ftp_password} foreign={LOOPBACK}:{cfg.foreign_port}")

    def stop(self):
        for part in self._parts:
            part.stop()
        self._parts = []
        if self.app is not None:
            self.app.storage.cleanup()

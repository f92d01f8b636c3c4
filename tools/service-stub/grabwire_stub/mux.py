"""The service host's port: HTTP and the FTP intake on one address, as the program expects.

An HTTP client speaks first; an FTP client waits for the greeting. So a connection that sends
something within a short wait is HTTP, and a silent one is passed on to the FTP server.
"""

import select
import socket
import threading


class ServicePort(threading.Thread):
    def __init__(self, sock, httpd, ftp_address, wait):
        super().__init__(name="service-port", daemon=True)
        self.sock = sock
        self.httpd = httpd
        self.ftp_address = ftp_address
        self.wait = wait
        self._stop_flag = threading.Event()
        self.sock.settimeout(0.2)

    def run(self):
        while not self._stop_flag.is_set():
            try:
                conn, addr = self.sock.accept()
            except socket.timeout:
                continue
            except OSError:
                break
            conn.settimeout(None)
            threading.Thread(target=self._serve, args=(conn, addr), daemon=True).start()

    def stop(self):
        self._stop_flag.set()
        self.join(5)
        self.sock.close()

    def _serve(self, conn, addr):
        try:
            readable, _, _ = select.select([conn], [], [], self.wait)
            if readable:
                if not conn.recv(1, socket.MSG_PEEK):
                    return
                try:
                    self.httpd.finish_request(conn, addr)
                except Exception:   # a broken exchange must not end the listener
                    pass
                return
            self._relay_ftp(conn)
        except OSError:
            pass
        finally:
            try:
                conn.close()
            except OSError:
                pass

    def _relay_ftp(self, conn):
        """Copies bytes both ways between the program and the FTP server until both end."""
        upstream = socket.create_connection(self.ftp_address)
        try:
            peers = {conn: upstream, upstream: conn}
            open_ends = {conn, upstream}
            while open_ends:
                readable, _, _ = select.select(list(open_ends), [], [], 1.0)
                if self._stop_flag.is_set():
                    return
                for src in readable:
                    try:
                        data = src.recv(65536)
                    except OSError:
                        data = b""
                    dst = peers[src]
                    if data:
                        try:
                            dst.sendall(data)
                            continue
                        except OSError:
                            return
                    open_ends.discard(src)
                    try:
                        dst.shutdown(socket.SHUT_WR)
                    except OSError:
                        pass
        finally:
            upstream.close()

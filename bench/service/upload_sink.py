#!/usr/bin/python3
"""A loopback HTTP sink for upload benchmarks: reads each request body to its end, answers 200.

Prints "READY <port>" and serves until stdin closes.
"""
import socket
import sys
import threading


def handle(conn):
    with conn:
        buf = bytearray(1 << 20)
        view = memoryview(buf)
        data = b""
        while b"\r\n\r\n" not in data:
            chunk = conn.recv(65536)
            if not chunk:
                return
            data += chunk
        head, _, rest = data.partition(b"\r\n\r\n")
        length = 0
        for line in head.split(b"\r\n")[1:]:
            name, _, value = line.partition(b":")
            if name.strip().lower() == b"content-length":
                length = int(value.strip())
            if name.strip().lower() == b"expect" and b"100" in value:
                conn.sendall(b"HTTP/1.1 100 Continue\r\n\r\n")
        left = length - len(rest)
        while left > 0:
            n = conn.recv_into(view, min(left, len(buf)))
            if n == 0:
                return
            left -= n
        body = b"<xml><url>http://sink/ok</url></xml>"
        conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\nConnection: close\r\n\r\n" % len(body) + body)


def main():
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(("127.0.0.1", 0))
    server.listen(16)

    def serve():
        while True:
            conn, _ = server.accept()
            threading.Thread(target=handle, args=(conn,), daemon=True).start()

    threading.Thread(target=serve, daemon=True).start()
    print(f"READY {server.getsockname()[1]}", flush=True)
    sys.stdin.read()


if __name__ == "__main__":
    main()

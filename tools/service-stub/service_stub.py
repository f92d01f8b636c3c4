#!/usr/bin/python3
"""Runs the stand-in of the Grabwire sharing service on loopback until it is told to stop.

Prints one line "READY host=... http=... ftp=... guest=... ftp_user=... ftp_password=..."
once both ports listen; ends on SIGTERM, SIGINT, SIGHUP, or when --exit-with's process is gone.
"""

import logging
import os
import signal
import sys
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from grabwire_stub.config import ConfigError, from_args  # noqa: E402
from grabwire_stub.server import Stub  # noqa: E402


def _pid_alive(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    except PermissionError:
        return True
    return True


def main(argv=None):
    try:
        cfg = from_args(argv)
    except ConfigError as exc:
        print(f"service_stub: {exc}", file=sys.stderr)
        return 2
    logging.basicConfig(level=logging.INFO if cfg.verbose else logging.WARNING,
                        format="stub %(name)s: %(message)s")
    stop = threading.Event()
    for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(sig, lambda *_: stop.set())
    stub = Stub(cfg)
    try:
        stub.start()
    except OSError as exc:
        print(f"service_stub: cannot listen: {exc}", file=sys.stderr)
        return 1
    try:
        line = stub.ready_line()
        if cfg.ports_file:
            tmp = cfg.ports_file + ".tmp"
            with open(tmp, "w", encoding="utf-8") as out:
                out.write(line + "\n")
            os.replace(tmp, cfg.ports_file)
        print(line, flush=True)
        while not stop.wait(0.5):
            if cfg.exit_with and not _pid_alive(cfg.exit_with):
                break
    finally:
        stub.stop()
        if cfg.ports_file:
            try:
                os.remove(cfg.ports_file)
            except OSError:
                pass
    return 0


if __name__ == "__main__":
    sys.exit(main())

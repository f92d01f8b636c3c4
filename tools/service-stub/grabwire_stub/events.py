"""Log of the requests and FTP events the stand-in saw, for tests to inspect."""

import itertools
import threading
import time


class EventLog:
    def __init__(self):
        self._lock = threading.Condition()
        self._entries = []
        self._ids = itertools.count(1)

    def start(self, **fields):
        with self._lock:
            entry = dict(fields, id=next(self._ids), started=time.time(), finished=None,
                         outcome=None)
            self._entries.append(entry)
            return entry["id"]

    def update(self, entry_id, **fields):
        with self._lock:
            for entry in reversed(self._entries):
                if entry["id"] == entry_id:
                    entry.update(fields)
                    break
            self._lock.notify_all()

    def finish(self, entry_id, outcome, **fields):
        self.update(entry_id, outcome=outcome, finished=time.time(), **fields)

    def event(self, outcome="complete", **fields):
        """A one-off event (FTP log-ins, stores) that is finished when recorded."""
        entry_id = self.start(**fields)
        self.finish(entry_id, outcome)
        return entry_id

    def entries(self, since=0, wait=0.0):
        """Entries with an id above since; with wait, first waits until all are finished."""
        deadline = time.monotonic() + wait
        with self._lock:
            while wait > 0:
                pending = [e for e in self._entries if e["id"] > since and e["finished"] is None]
                remaining = deadline - time.monotonic()
                if not pending or remaining <= 0:
                    break
                self._lock.wait(remaining)
            return [dict(e) for e in self._entries if e["id"] > since]

    def clear(self):
        with self._lock:
            self._entries.clear()

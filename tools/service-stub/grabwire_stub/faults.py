"""Faults armed for the next answers, from the command line or the control request."""

import threading
from dataclasses import dataclass, field

# kind -> parameters it accepts (besides the common path, method, proto and count)
KINDS = {
    "notxml": {"text"},            # the answer is a plain text, not XML
    "error": {"message"},          # the service says "error" with a message
    "slow": {"rate"},              # request and answer throttled to rate bytes per second
    "hang": {"seconds"},           # the request is read, the answer never comes
    "cut": {"at", "side"},         # the transfer stops after "at" bytes and the connection closes
    "wrongsize": {"delta"},        # the answer body is delta bytes longer or shorter
    "raw": {"body", "status", "ctype"},  # the answer is exactly this body
    "status": {"code", "text"},    # the answer has this HTTP status
    "drop": set(),                 # the connection is closed without an answer
    "huge": {"size", "announce"},  # an answer of size bytes (default 200 MB), as fast as taken
    "endless": set(),              # an answer that never ends, as fast as taken
    "trickle": {"interval", "body"},  # the answer (or body) one byte every interval ms
    "links": {"url", "messageurl", "qrcode"},  # the upload answer names these links instead
}
COMMON = {"path", "method", "proto", "count"}
FTP_KINDS = {"slow"}
INT_PARAMS = {"rate", "seconds", "at", "delta", "status", "code", "count", "size", "announce",
              "interval"}


class FaultError(ValueError):
    pass


@dataclass
class Fault:
    kind: str
    proto: str = "http"
    path: str = ""          # prefix of the request target (path and query); empty: any
    method: str = ""        # empty: any
    count: int = 1          # answers it applies to; 0: until cleared
    params: dict = field(default_factory=dict)

    def int(self, name, default):
        return int(self.params.get(name, default))

    def text(self, name, default=""):
        return str(self.params.get(name, default))

    def as_dict(self):
        return {"kind": self.kind, "proto": self.proto, "path": self.path,
                "method": self.method, "count": self.count, "params": dict(self.params)}


def make_fault(values):
    """Builds a fault from a mapping of text values (query parameters or a --fault rule)."""
    values = dict(values)
    kind = values.pop("kind", "")
    if kind not in KINDS:
        raise FaultError(f"unknown fault kind {kind!r}; known: {', '.join(sorted(KINDS))}")
    unknown = set(values) - KINDS[kind] - COMMON
    if unknown:
        raise FaultError(f"fault {kind!r} takes no {', '.join(sorted(unknown))}")
    for name in INT_PARAMS & set(values):
        try:
            values[name] = int(values[name])
        except ValueError:
            raise FaultError(f"{name} must be a whole number") from None
    proto = values.pop("proto", "http")
    if proto not in ("http", "ftp"):
        raise FaultError("proto must be http or ftp")
    if proto == "ftp" and kind not in FTP_KINDS:
        raise FaultError(f"FTP knows only the faults {', '.join(sorted(FTP_KINDS))}")
    if kind == "slow" and values.get("rate", 0) <= 0:
        raise FaultError("slow needs a rate above 0")
    if kind == "cut" and values.get("side", "response") not in ("request", "response"):
        raise FaultError("side must be request or response")
    if kind == "huge" and values.get("size", 1) <= 0:
        raise FaultError("huge needs a size above 0")
    if kind == "trickle" and values.get("interval", 1) <= 0:
        raise FaultError("trickle needs an interval above 0")
    if kind == "status" and not 100 <= values.get("code", 500) <= 599:
        raise FaultError("code must be an HTTP status")
    count = values.pop("count", 1)
    if count < 0:
        raise FaultError("count must not be negative")
    return Fault(kind=kind, proto=proto, path=values.pop("path", ""),
                 method=values.pop("method", "").upper(), count=count, params=values)


def parse_rule(rule):
    """"kind,key=value,..." as given to --fault."""
    kind, *pairs = rule.split(",")
    values = {"kind": kind.strip()}
    for pair in pairs:
        key, sep, value = pair.partition("=")
        if not sep:
            raise FaultError(f"expected key=value in fault rule, got {pair!r}")
        values[key.strip()] = value
    return make_fault(values)


class FaultBoard:
    def __init__(self):
        self._lock = threading.Lock()
        self._faults = []

    def arm(self, fault):
        with self._lock:
            self._faults.append(fault)

    def take(self, proto, method, target):
        """The first armed fault matching this request, used up by one."""
        with self._lock:
            for fault in self._faults:
                if fault.proto != proto:
                    continue
                if fault.method and fault.method != method:
                    continue
                if not target.startswith(fault.path):
                    continue
                if fault.count > 0:
                    fault.count -= 1
                    if fault.count == 0:
                        self._faults.remove(fault)
                return fault
        return None

    def clear(self):
        with self._lock:
            self._faults.clear()

    def list(self):
        with self._lock:
            return [f.as_dict() for f in self._faults]

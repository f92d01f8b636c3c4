"""Streaming multipart/form-data parser: fields in memory, file parts straight to disk."""

import hashlib
import os
import re
import tempfile
import urllib.parse
from dataclasses import dataclass, field

MAX_HEADER_BYTES = 16384
MAX_FIELD_BYTES = 1 << 20
MAX_PARTS = 1000


class MultipartError(ValueError):
    pass


_PARAM = re.compile(r';\s*([^\s=;]+)\s*=\s*("(?:[^"\\]|\\.)*"|[^;]*)')


def parse_header_params(value):
    """Splits 'type; a=1; b="x y"' into ('type', {'a': '1', 'b': 'x y'}); names lower-cased."""
    head, _, _ = value.partition(";")
    params = {}
    for match in _PARAM.finditer(value[len(head):]):
        name, raw = match.group(1).lower(), match.group(2).strip()
        if raw.startswith('"') and raw.endswith('"') and len(raw) >= 2:
            raw = re.sub(r"\\(.)", r"\1", raw[1:-1])
        params[name] = raw
    if "filename*" in params:
        # RFC 5987 form: charset'language'percent-encoded
        charset, _, rest = params["filename*"].partition("'")
        _, _, encoded = rest.partition("'")
        try:
            params["filename"] = urllib.parse.unquote(encoded, encoding=charset or "utf-8",
                                                      errors="strict")
        except (LookupError, UnicodeDecodeError):
            pass
    return head.strip().lower(), params


def boundary_of(content_type):
    kind, params = parse_header_params(content_type or "")
    if kind != "multipart/form-data":
        raise MultipartError(f"not a multipart form: {content_type!r}")
    boundary = params.get("boundary", "")
    if not 1 <= len(boundary) <= 200:
        raise MultipartError("multipart form without a usable boundary")
    return boundary.encode("latin-1")


def _text(raw):
    try:
        return raw.decode("utf-8")
    except UnicodeDecodeError:
        return raw.decode("latin-1")


@dataclass
class Part:
    headers: list = field(default_factory=list)   # (name lower-cased, value) in order
    name: str = ""
    filename: str = None                          # None: a plain field
    content_type: str = ""
    charset: str = ""
    transfer_encoding: str = ""
    size: int = 0
    data: bytes = b""                             # plain fields
    path: str = None                              # file parts: temporary file
    sha256: str = ""

    @property
    def is_file(self):
        return self.filename is not None

    def value(self):
        """A field's text: in its declared charset, else UTF-8 with a Latin-1 fallback."""
        if self.charset:
            try:
                return self.data.decode(self.charset)
            except (LookupError, UnicodeDecodeError):
                pass
        return _text(self.data)

    def header(self, name):
        for key, value in self.headers:
            if key == name:
                return value
        return None

    def describe(self):
        info = {"name": self.name, "content_type": self.content_type, "charset": self.charset,
                "transfer_encoding": self.transfer_encoding, "size": self.size,
                "headers": [list(h) for h in self.headers]}
        if self.is_file:
            info.update(filename=self.filename, sha256=self.sha256)
        else:
            info["value"] = self.value()
        return info


class MultipartParser:
    """Feed the body in pieces of any size; close() returns the parts in their order."""

    def __init__(self, boundary, file_dir):
        # A leading CRLF lets the first delimiter be found like every later one.
        self._buf = bytearray(b"\r\n")
        self._delim = b"\r\n--" + boundary
        self._dir = file_dir
        self._state = "preamble"
        self._parts = []
        self._part = None
        self._sink = None
        self._hash = None

    # -- feeding -------------------------------------------------------------------------
    def feed(self, data):
        self._buf += data
        while True:
            before = (self._state, len(self._buf))
            getattr(self, "_step_" + self._state)()
            if (self._state, len(self._buf)) == before:
                return

    def close(self):
        if self._state != "end":
            self.discard()
            raise MultipartError("multipart form ends before its closing delimiter")
        return self._parts

    def discard(self):
        """Removes every temporary file written so far."""
        if self._sink:
            self._sink.close()
            self._sink = None
        for part in self._parts + ([self._part] if self._part else []):
            if part.path and os.path.exists(part.path):
                os.unlink(part.path)

    # -- states --------------------------------------------------------------------------
    def _step_preamble(self):
        pos = self._buf.find(self._delim)
        if pos < 0:
            keep = len(self._delim) - 1
            if len(self._buf) > keep:
                del self._buf[:-keep]
            return
        del self._buf[:pos + len(self._delim)]
        self._state = "after_delim"

    def _step_after_delim(self):
        stripped = self._buf.lstrip(b" \t")
        if len(stripped) < 2:
            return
        if stripped[:2] == b"--":
            self._state = "end"
        elif stripped[:2] == b"\r\n":
            del self._buf[:len(self._buf) - len(stripped) + 2]
            self._state = "headers"
        else:
            raise MultipartError("garbage after a multipart delimiter")
        if self._state == "end":
            self._buf.clear()

    def _step_headers(self):
        if self._buf[:2] == b"\r\n":
            block, rest = b"", 2
        else:
            pos = self._buf.find(b"\r\n\r\n")
            if pos < 0:
                if len(self._buf) > MAX_HEADER_BYTES:
                    raise MultipartError("multipart part headers too long")
                return
            block, rest = bytes(self._buf[:pos]), pos + 4
        del self._buf[:rest]
        if len(self._parts) >= MAX_PARTS:
            raise MultipartError("too many multipart parts")
        self._part = self._new_part(block)
        self._state = "body"

    def _step_body(self):
        pos = self._buf.find(self._delim)
        if pos < 0:
            keep = len(self._delim) - 1
            if len(self._buf) > keep:
                self._write(self._buf[:-keep])
                del self._buf[:-keep]
            return
        self._write(self._buf[:pos])
        del self._buf[:pos + len(self._delim)]
        self._end_part()
        self._state = "after_delim"

    def _step_end(self):
        self._buf.clear()   # the epilogue carries nothing

    # -- parts ---------------------------------------------------------------------------
    def _new_part(self, block):
        part = Part()
        for line in block.split(b"\r\n"):
            if not line:
                continue
            name, sep, value = line.partition(b":")
            if not sep:
                raise MultipartError(f"bad multipart header line {line[:80]!r}")
            part.headers.append((_text(name).strip().lower(), _text(value).strip()))
        disposition = part.header("content-disposition")
        if disposition is None:
            raise MultipartError("multipart part without Content-Disposition")
        kind, params = parse_header_params(disposition)
        if kind != "form-data" or "name" not in params:
            raise MultipartError(f"unexpected Content-Disposition {disposition!r}")
        part.name = params["name"]
        part.filename = params.get("filename")
        ctype, cparams = parse_header_params(part.header("content-type") or "")
        part.content_type = ctype
        part.charset = cparams.get("charset", "")
        part.transfer_encoding = (part.header("content-transfer-encoding") or "").lower()
        if part.is_file:
            fd, part.path = tempfile.mkstemp(dir=self._dir, prefix="part-")
            self._sink = os.fdopen(fd, "wb")
            self._hash = hashlib.sha256()
        else:
            self._field = bytearray()
        return part

    def _write(self, data):
        if not data:
            return
        part = self._part
        part.size += len(data)
        if part.is_file:
            self._sink.write(data)
            self._hash.update(data)
        else:
            if part.size > MAX_FIELD_BYTES:
                raise MultipartError(f"form field {part.name!r} too large")
            self._field += data

    def _end_part(self):
        part = self._part
        if part.is_file:
            self._sink.close()
            self._sink = None
            part.sha256 = self._hash.hexdigest()
        else:
            part.data = bytes(self._field)
        self._parts.append(part)
        self._part = None


def parse_bytes(content_type, body, file_dir):
    """Whole-body convenience used by tests and small forms."""
    parser = MultipartParser(boundary_of(content_type), file_dir)
    try:
        parser.feed(body)
        return parser.close()
    except MultipartError:
        parser.discard()
        raise

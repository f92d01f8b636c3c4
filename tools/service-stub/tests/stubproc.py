"""Starts a real stand-in process for a test and talks to it over loopback."""

import base64
import json
import os
import re
import subprocess
import sys
import time
import urllib.error
import urllib.parse
import urllib.request
import uuid

HERE = os.path.dirname(os.path.abspath(__file__))
STUB_DIR = os.path.dirname(HERE)
SCRIPT = os.path.join(STUB_DIR, "service_stub.py")
PYTHON = "/usr/bin/python3"
sys.path.insert(0, STUB_DIR)

TESTER = ("tester", "secret")


def hexed(text):
    return text.encode("utf-8").hex().upper()


def basic(user, password, encode=hexed):
    token = f"{encode(user)}:{encode(password)}".encode("utf-8")
    return "Basic " + base64.b64encode(token).decode("ascii")


class Response:
    def __init__(self, status, headers, body):
        self.status, self.headers, self.body = status, headers, body

    @property
    def text(self):
        return self.body.decode("utf-8")


def clean_env(**extra):
    env = {k: v for k, v in os.environ.items() if not k.startswith("GRABWIRE_SERVICE_")}
    env.update(extra)
    return env


class StubProcess:
    def __init__(self, *args, env=None):
        self.proc = subprocess.Popen([PYTHON, SCRIPT, *args], stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, env=env or clean_env(),
                                     text=True)
        deadline = time.monotonic() + 15
        line = ""
        while time.monotonic() < deadline:
            line = self.proc.stdout.readline()
            if line.startswith("READY ") or not line:
                break
        if not line.startswith("READY "):
            self.proc.kill()
            err = self.proc.stderr.read()
            raise RuntimeError(f"stand-in did not start: {line!r} {err}")
        self.ready = dict(re.findall(r"(\w+)=(\S+)", line))
        self.host = self.ready["host"]
        self.base = "http://" + self.host
        host, port = self.ready["ftp"].split(":")
        self.ftp_address = (host, int(port))
        host, port = self.host.rsplit(":", 1)
        self.service_address = (host, int(port))
        self.storage = self.control("config")["storage"]

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
        try:
            self.proc.wait(10)
        finally:
            self.proc.stdout.close()
            self.proc.stderr.close()

    # -- HTTP ----------------------------------------------------------------------------
    def request(self, path, data=None, headers=None, auth=None, method=None, timeout=10):
        headers = dict(headers or {})
        if auth is not None:
            headers["Authorization"] = basic(*auth)
        req = urllib.request.Request(self.base + path, data=data, headers=headers,
                                     method=method)
        try:
            with urllib.request.urlopen(req, timeout=timeout) as resp:
                return Response(resp.status, resp.headers, resp.read())
        except urllib.error.HTTPError as err:
            with err:
                return Response(err.code, err.headers, err.read())

    def control(self, name, **params):
        query = urllib.parse.urlencode(params)
        resp = self.request(f"/_stub/{name}" + ("?" + query if query else ""))
        value = json.loads(resp.body)
        if resp.status != 200:
            raise AssertionError(f"control {name} failed: {value}")
        return value

    def arm(self, kind, **params):
        return self.control("fault", kind=kind, **params)

    def last_request(self, path_prefix=""):
        entries = [e for e in self.control("requests", wait=5)
                   if e.get("proto") == "http" and e["target"].startswith(path_prefix)]
        return entries[-1] if entries else None

    def upload(self, fields, auth=TESTER, **kw):
        body, ctype = build_form(fields)
        return self.request("/upload/", data=body, headers={"Content-Type": ctype}, auth=auth,
                            **kw)


# -- multipart bodies as the program builds them ---------------------------------------------
def text_part(name, value, utf8=False):
    headers = []
    if utf8:
        headers = ["Content-Type: text/plain; charset=utf-8", "Content-Transfer-Encoding: 8bit"]
    return ("field", name, value.encode("utf-8"), headers)


def file_part(name, filename, content, content_type="image/jpeg"):
    return ("file", name, content, [f"Content-Type: {content_type}"], filename)


def build_form(parts, boundary=None):
    boundary = boundary or "----GrabwireTest" + uuid.uuid4().hex
    out = bytearray()
    for part in parts:
        kind, name, content, headers = part[:4]
        out += f"--{boundary}\r\n".encode()
        disposition = f'Content-Disposition: form-data; name="{name}"'
        if kind == "file":
            disposition += f'; filename="{part[4]}"'
        out += disposition.encode("utf-8") + b"\r\n"
        for header in headers:
            out += header.encode() + b"\r\n"
        out += b"\r\n" + content + b"\r\n"
    out += f"--{boundary}--\r\n".encode()
    return bytes(out), f"multipart/form-data; boundary={boundary}"


def upload_fields(content=b"picture bytes", filename="clip.png", orig="clip.png", title="A title",
                  folder="", expire=None, extract=False, password=None, ftp_file=None,
                  language="English", content_type="image/jpeg"):
    """The form fields in the program's order."""
    parts = [text_part("language", language), text_part("mode", "upload"),
             text_part("title", title, utf8=True), text_part("folder", folder, utf8=True)]
    if expire:
        parts.append(text_part("expire", str(expire)))
    if extract:
        parts.append(text_part("extract", "1"))
    if password:
        parts.append(text_part("password", password, utf8=True))
    parts.append(text_part("orig_file", orig))
    if ftp_file is not None:
        parts.append(text_part("ftp_file", ftp_file))
    else:
        parts.append(file_part("file", filename, content, content_type))
    return parts

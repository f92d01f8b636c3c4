"""Service accounts and the check of the hex-encoded basic credentials the program sends."""

import base64
import binascii
import re
import threading
from dataclasses import dataclass

_HEX = re.compile(r"(?:[0-9A-F]{2})*")


def hex_encode(text):
    """The program's form: the text's bytes as upper-case hexadecimal digit pairs."""
    return text.encode("utf-8").hex().upper()


def hex_decode(text):
    """Strict inverse of hex_encode; None for anything the program would never send."""
    if not _HEX.fullmatch(text):
        return None
    try:
        return bytes.fromhex(text).decode("utf-8")
    except UnicodeDecodeError:
        return None


@dataclass
class AuthResult:
    present: bool = False      # an Authorization header came with the request
    scheme_ok: bool = False    # it was "Basic" with valid base64 and a colon
    hex_ok: bool = False       # both values were hex-encoded
    user: str = None           # decoded user name, when hex_ok
    ok: bool = False           # user name and password match an account
    guest: bool = False        # the matched account is the guest account
    raw_user: str = ""         # the user name exactly as sent (still hex)

    @property
    def account(self):
        return self.user if self.ok else None

    def as_log(self):
        return {"present": self.present, "basic": self.scheme_ok, "hex": self.hex_ok,
                "user": self.user, "raw_user": self.raw_user, "ok": self.ok,
                "guest": self.guest}


class Accounts:
    """Guest plus user accounts; the guest's password is its own name."""

    def __init__(self, guest, users, folders=None, social_keys=None):
        self.guest = guest
        self._users = dict(users)
        self._folders = {name: list((folders or {}).get(name, [])) for name in self._users}
        self._used = {}
        self.social_keys = dict(social_keys or {})
        self._lock = threading.Lock()

    def password_of(self, name):
        if name == self.guest:
            return self.guest
        return self._users.get(name)

    def is_user(self, name):
        return name in self._users

    def check(self, header):
        result = AuthResult()
        if header is None:
            return result
        result.present = True
        scheme, _, token = header.strip().partition(" ")
        if scheme.lower() != "basic":
            return result
        try:
            decoded = base64.b64decode(token.strip(), validate=True).decode("latin-1")
        except (binascii.Error, ValueError):
            return result
        raw_user, sep, raw_password = decoded.partition(":")
        if not sep:
            return result
        result.scheme_ok = True
        result.raw_user = raw_user
        user, password = hex_decode(raw_user), hex_decode(raw_password)
        if user is None or password is None:
            return result
        result.hex_ok = True
        result.user = user
        expected = self.password_of(user)
        result.ok = expected is not None and expected == password
        result.guest = result.ok and user == self.guest
        return result

    def folders(self, name):
        with self._lock:
            return list(self._folders.get(name, []))

    def add_folder(self, name, folder):
        """An upload into a folder the account does not have yet creates it, as on the site."""
        if name not in self._folders or not folder:
            return
        with self._lock:
            if folder not in self._folders[name]:
                self._folders[name].append(folder)

    def add_used(self, name, size):
        with self._lock:
            self._used[name] = self._used.get(name, 0) + size

    def used(self, name):
        with self._lock:
            return self._used.get(name, 0)

"""Uploaded files, file sets and the FTP folders, all inside one temporary folder."""

import mimetypes
import os
import secrets
import shutil
import string
import tempfile
import threading
import unicodedata
import zipfile
from dataclasses import dataclass, field

CODE_ALPHABET = string.ascii_letters + string.digits
MAX_EXTRACT_FILES = 1000
MAX_EXTRACT_BYTES = 4 << 30


class StorageError(Exception):
    """A refusal the service reports to the program as its "error" answer."""


def safe_name(name, fallback="file"):
    """The last path component of an uploaded name, harmless on disk.

    Both separators count, control characters go, and names made only of dots become the
    fallback, so no name can leave the folder it is stored in.
    """
    name = (name or "").replace("\\", "/").rsplit("/", 1)[-1]
    name = "".join(c for c in name if unicodedata.category(c)[0] != "C")
    name = name.strip().lstrip(".").strip()
    encoded = name.encode("utf-8")
    if len(encoded) > 200:
        root, ext = os.path.splitext(name)
        name = root.encode("utf-8")[:200 - len(ext.encode("utf-8"))].decode(
            "utf-8", "ignore") + ext
    return name or fallback


@dataclass
class Item:
    code: str
    name: str
    path: str
    size: int
    content_type: str
    owner: str
    password: str = ""
    title: str = ""
    folder: str = ""
    expire: int = 0


@dataclass
class FileSet:
    code: str
    items: list = field(default_factory=list)
    owner: str = ""
    title: str = ""


class Storage:
    def __init__(self, ftp_accounts=()):
        self.root = tempfile.mkdtemp(prefix="grabwire-stub-")
        self.files_dir = os.path.join(self.root, "files")
        self.work_dir = os.path.join(self.root, "work")
        self.intake_root = os.path.join(self.root, "intake")
        self.intake_dir = os.path.join(self.intake_root, "incoming")
        self.ftp_root = os.path.join(self.root, "ftp")
        for path in (self.files_dir, self.work_dir, self.intake_dir, self.ftp_root):
            os.makedirs(path)
        for name in ftp_accounts:
            self.ftp_home(name, create=True)
        self._lock = threading.Lock()
        self._items = {}
        self._sets = {}

    # -- codes and items -----------------------------------------------------------------
    def _new_code(self):
        while True:
            code = "".join(secrets.choice(CODE_ALPHABET) for _ in range(8))
            if code not in self._items and code not in self._sets:
                return code

    def add_file(self, src_path, orig_name, owner, content_type="", **details):
        """Moves src_path into the store under a new code."""
        name = safe_name(orig_name)
        with self._lock:
            code = self._new_code()
            folder = os.path.join(self.files_dir, code)
            os.makedirs(folder)
            self._items[code] = None   # reserve the code while the file moves
        path = os.path.join(folder, name)
        shutil.move(src_path, path)
        guessed = mimetypes.guess_type(name)[0]
        item = Item(code=code, name=name, path=path, size=os.path.getsize(path),
                    content_type=guessed or content_type or "application/octet-stream",
                    owner=owner, **details)
        with self._lock:
            self._items[code] = item
        return item

    def add_set(self, items, owner, title=""):
        with self._lock:
            code = self._new_code()
            file_set = FileSet(code=code, items=list(items), owner=owner, title=title)
            self._sets[code] = file_set
        return file_set

    def item(self, code):
        with self._lock:
            return self._items.get(code)

    def file_set(self, code):
        with self._lock:
            return self._sets.get(code)

    def all_items(self):
        with self._lock:
            return [i for i in self._items.values() if i is not None]

    # -- intake --------------------------------------------------------------------------
    def take_intake(self, remote_name):
        """The file the program stored at the intake under remote_name ("/incoming/x")."""
        text = (remote_name or "").replace("\\", "/")
        folder, _, base = text.rpartition("/")
        if folder.strip("/") not in ("", "incoming"):
            return None
        if not base or base != safe_name(base):
            return None
        path = os.path.join(self.intake_dir, base)
        return path if os.path.isfile(path) else None

    # -- FTP homes -----------------------------------------------------------------------
    def ftp_home(self, account, create=False):
        home = os.path.join(self.ftp_root, safe_name(account, "account"))
        if create:
            os.makedirs(os.path.join(home, "pub"), exist_ok=True)
        return home

    def ftp_public_file(self, account, rel_path):
        """A file below an FTP account's home, or None; no component may climb out."""
        home = os.path.realpath(self.ftp_home(account))
        if not os.path.isdir(home):
            return None
        parts = [p for p in rel_path.split("/") if p]
        if any(p in (".", "..") for p in parts):
            return None
        path = os.path.realpath(os.path.join(home, *parts))
        if os.path.commonpath([home, path]) != home or not os.path.isfile(path):
            return None
        return path

    def listing(self):
        """Every file of the intake and the FTP homes, relative to their roots."""
        result = {}
        for label, top in (("intake", self.intake_root), ("ftp", self.ftp_root)):
            files = []
            for folder, _, names in os.walk(top):
                for name in names:
                    full = os.path.join(folder, name)
                    files.append({"path": "/" + os.path.relpath(full, top).replace(os.sep, "/"),
                                  "size": os.path.getsize(full)})
            result[label] = sorted(files, key=lambda f: f["path"])
        return result

    # -- archives ------------------------------------------------------------------------
    def extract_zip(self, archive):
        """Unpacks a zip archive into temporary files: [(safe name, path)] in archive order."""
        try:
            zf = zipfile.ZipFile(archive)
        except (zipfile.BadZipFile, OSError) as exc:
            raise StorageError(f"The archive cannot be unpacked: {exc}") from None
        out = []
        total = 0
        try:
            with zf:
                for info in zf.infolist():
                    if info.is_dir():
                        continue
                    if info.flag_bits & 0x1:
                        raise StorageError("The archive is password-protected")
                    total += info.file_size
                    if len(out) >= MAX_EXTRACT_FILES or total > MAX_EXTRACT_BYTES:
                        raise StorageError("The archive is too large to unpack")
                    fd, path = tempfile.mkstemp(dir=self.work_dir, prefix="unz-")
                    out.append((safe_name(info.filename), path))
                    with os.fdopen(fd, "wb") as sink, zf.open(info) as source:
                        shutil.copyfileobj(source, sink, 1 << 20)
        except (zipfile.BadZipFile, OSError, RuntimeError, NotImplementedError) as exc:
            for _, path in out:
                os.unlink(path)
            raise StorageError(f"The archive cannot be unpacked: {exc}") from None
        except StorageError:
            for _, path in out:
                os.unlink(path)
            raise
        return out

    def cleanup(self):
        shutil.rmtree(self.root, ignore_errors=True)

"""Shared state of one running stand-in and the routing of its HTTP requests."""

import threading
import time
from urllib.parse import parse_qs

from . import control, images, pages, queries, upload
from .accounts import Accounts
from .events import EventLog
from .faults import FaultBoard, parse_rule
from .storage import Storage


class App:
    def __init__(self, cfg):
        self.cfg = cfg
        self.accounts = Accounts(cfg.guest, cfg.users, cfg.folders, cfg.social_keys)
        self.storage = Storage(cfg.ftp_accounts)
        self.faults = FaultBoard()
        for rule in cfg.faults:
            self.faults.arm(parse_rule(rule))
        self.log = EventLog()
        self.banner = images.banner_png()
        self.update_version = cfg.update_version
        self.update_size = cfg.update_size
        self.upload_message = ""
        self._lock = threading.Lock()
        self._uploads = []
        self._qr = {}
        self._update = None

    # -- addresses -----------------------------------------------------------------------
    @property
    def base_url(self):
        return "http://" + self.cfg.host

    @property
    def foreign_url(self):
        """The address of the port that stands for another host."""
        return f"http://127.0.0.1:{self.cfg.foreign_port}"

    def link(self, kind, code):
        return f"{self.base_url}/{kind}/{code}"

    # -- generated content ---------------------------------------------------------------
    def qr_png(self, text):
        with self._lock:
            if text not in self._qr:
                self._qr[text] = images.qr_png(text)
            return self._qr[text]

    def update_bytes(self):
        with self._lock:
            if self._update is None or len(self._update) != self.update_size:
                self._update = images.update_file(self.update_size)
            return self._update

    def set_values(self, params):
        unknown = set(params) - {"update_version", "update_size", "upload_message"}
        if unknown:
            raise ValueError(f"cannot set {', '.join(sorted(unknown))}")
        if "update_size" in params:
            size = int(params["update_size"])
            if size < 0:
                raise ValueError("update_size must not be negative")
            self.update_size = size
        if "update_version" in params:
            self.update_version = params["update_version"]
        if "upload_message" in params:
            self.upload_message = params["upload_message"]

    def describe(self):
        cfg = self.cfg
        return {"host": cfg.host, "http_port": cfg.port, "ftp_port": cfg.ftp_port,
                "foreign_port": cfg.foreign_port,
                "guest": cfg.guest, "ftp_user": cfg.effective_ftp_user(),
                "ftp_password": cfg.ftp_password, "users": sorted(cfg.users),
                "ftp_accounts": sorted(cfg.ftp_accounts),
                "social_keys": dict(cfg.social_keys), "update_version": self.update_version,
                "update_size": self.update_size, "upload_message": self.upload_message,
                "storage": self.storage.root}

    # -- uploads seen --------------------------------------------------------------------
    def record_upload(self, h, parts):
        record = {"time": time.time(), "request": h.entry_id, "user": h.auth.user,
                  "auth_ok": h.auth.ok, "content_type": h.headers.get("Content-Type"),
                  "fields": [p.describe() for p in parts], "result": None}
        with self._lock:
            self._uploads.append(record)
        return record

    def uploads_list(self):
        with self._lock:
            return [dict(r) for r in self._uploads]

    def clear_uploads(self):
        with self._lock:
            self._uploads.clear()

    # -- HTTP routing --------------------------------------------------------------------
    def control(self, h, method):
        return control.handle(h, self, method)

    def error_answer(self, h, method, message):
        return queries.error_answer(h, self, method, message)

    def dispatch(self, h, method):
        path = h.split.path
        query = parse_qs(h.split.query, keep_blank_values=True)
        if path == "/upload/" and method == "POST":
            return upload.handle(h, self)
        h.drain()
        if method != "GET":
            return h.respond_text(405, "Method not allowed")
        if path == "/upload/":
            if "getversion" in query:
                return queries.getversion(h, self, query)
            mode = query.get("mode", [""])[0]
            handler = {"getfolders": queries.getfolders, "authorize": queries.authorize,
                       "banner_settings": queries.banner_settings}.get(mode)
            if handler is None:
                return h.respond_text(200, f"Unknown mode {mode!r}")
            return handler(h, self, query)
        if path == "/social/app_login.php":
            return queries.social_login(h, self, query)
        return pages.serve(h, self)

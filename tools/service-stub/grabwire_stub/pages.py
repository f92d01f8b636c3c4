"""What the service's links open: stored files, QR codes, the banner, the update, web pages."""

import html
import mimetypes
import re
from urllib.parse import parse_qs, quote

from . import answers, queries

WEB_PAGES = {
    "/": "Grabwire",
    "/members.html": "Your files",
    "/signup.html": "Create an account",
    "/restore.html": "Restore your password",
    "/contact.html": "Contact",
    "/ru/info.html": "О программе Grabwire",
    "/en/info.html": "About Grabwire",
}
SHARE_TYPES = {"fb", "goo", "ok", "sb", "tw", "vk"}


def _disposition(name):
    return f"inline; filename*=UTF-8''{quote(name)}"


def _password_ok(item, query):
    return not item.password or query.get("password", [""])[0] == item.password


def serve(h, app):
    path = h.split.path
    query = parse_qs(h.split.query, keep_blank_values=True)
    m = re.fullmatch(r"/f/([A-Za-z0-9]+)", path)
    if m:
        item = app.storage.item(m.group(1))
        if item is None:
            return h.respond_text(404, "No such file")
        if not _password_ok(item, query):
            return h.respond_html(403, answers.html_page(
                "Password required", "This upload is protected by a password.",
                raw='<form><input type="password" name="password"><button>Open</button></form>'))
        return h.respond_file(item.path, item.content_type,
                              [("Content-Disposition", _disposition(item.name))])
    m = re.fullmatch(r"/v/([A-Za-z0-9]+)", path)
    if m:
        return _view(h, app, m.group(1))
    m = re.fullmatch(r"/g/([A-Za-z0-9]+)", path)
    if m:
        return _view(h, app, m.group(1))
    m = re.fullmatch(r"/qr/([A-Za-z0-9]+)\.png", path)
    if m:
        code = m.group(1)
        if app.storage.item(code) is None and app.storage.file_set(code) is None:
            return h.respond_text(404, "No such upload")
        kind = "f" if app.storage.item(code) else "g"
        return h.respond(200, app.qr_png(app.link(kind, code)), "image/png")
    if path == "/promo/banner.png":
        return h.respond(200, app.banner, "image/png")
    if path == f"/download/{queries.UPDATE_NAME}":
        return h.respond(200, app.update_bytes(), "application/octet-stream",
                         [("Content-Disposition", f"attachment; filename={queries.UPDATE_NAME}")])
    m = re.fullmatch(r"/ftp/([^/]+)/(.+)", path)
    if m:
        found = app.storage.ftp_public_file(m.group(1), m.group(2))
        if found is None:
            return h.respond_text(404, "No such file")
        ctype = mimetypes.guess_type(found)[0] or "application/octet-stream"
        return h.respond_file(found, ctype)
    if path == "/share/":
        kind = query.get("type", [""])[0]
        if kind not in SHARE_TYPES:
            return h.respond_text(404, "Unknown share type")
        return h.respond_html(200, answers.html_page(
            f"Share ({kind})", "Shared address: " + query.get("url", [""])[0]))
    m = re.fullmatch(r"/u/([^/]+)", path)
    if m:
        return h.respond_html(200, answers.html_page(f"Public files of {m.group(1)}"))
    if path in WEB_PAGES:
        return h.respond_html(200, answers.html_page(WEB_PAGES[path],
                                                     "A page of the service stand-in."))
    return h.respond_text(404, "Not found")


def _view(h, app, code):
    item = app.storage.item(code)
    file_set = app.storage.file_set(code)
    if item is None and file_set is None:
        return h.respond_text(404, "No such upload")
    items = [item] if item else file_set.items
    rows = "".join(f'<li><a href="{app.link("f", i.code)}">{html.escape(i.name)}</a> '
                   f"({i.size} bytes)</li>" for i in items)
    title = (item.title if item else file_set.title) or "Upload " + code
    return h.respond_html(200, answers.html_page(
        title, raw=f'<ul>{rows}</ul><img src="{app.base_url}/qr/{code}.png" alt="QR code">'))

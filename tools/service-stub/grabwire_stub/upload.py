"""POST /upload/: the multipart form, the FTP intake, unpacking, and the XML answer."""

import mimetypes
import os
import zipfile

from . import answers
from .multipart import MultipartError, MultipartParser, boundary_of
from .queries import REFUSED
from .storage import StorageError

GUEST_LIMIT = 3145728
IMAGE_TYPES = ("image/png", "image/jpeg", "image/gif", "image/bmp")


class UploadRefused(Exception):
    pass


def handle(h, app):
    auth = h.auth
    if not auth.present:
        h.drain()
        return h.challenge()
    try:
        parser = MultipartParser(boundary_of(h.headers.get("Content-Type")), app.storage.work_dir)
    except MultipartError as exc:
        h.drain()
        return h.respond_xml(answers.upload_error(f"Malformed form: {exc}"))
    parts = []
    try:
        try:
            h.read_body(parser.feed)
            parts = parser.close()
        except MultipartError as exc:
            parser.discard()
            h.drain()
            return h.respond_xml(answers.upload_error(f"Malformed form: {exc}"))
        except BaseException:
            parser.discard()
            raise
        record = app.record_upload(h, parts)
        if not auth.ok:
            record["result"] = "refused"
            return h.respond_xml(answers.upload_error(REFUSED))
        try:
            body = _accept(h, app, auth, parts, record)
        except (UploadRefused, StorageError) as exc:
            record["result"] = "error: " + str(exc)
            return h.respond_xml(answers.upload_error(str(exc)))
        record["result"] = "ok"
        return h.respond_xml(body)
    finally:
        for part in parts:
            if part.path and os.path.exists(part.path):
                os.unlink(part.path)


def _fields(parts):
    fields = {}
    for part in parts:
        if not part.is_file:
            fields.setdefault(part.name, part.value())
    return fields


def _accept(h, app, auth, parts, record):
    fields = _fields(parts)
    if fields.get("mode") != "upload":
        raise UploadRefused(f"Unknown mode {fields.get('mode', '')!r}")
    file_part = next((p for p in parts if p.is_file and p.name == "file"), None)
    orig_name = fields.get("orig_file", "")
    if file_part is not None:
        source, content_type = file_part.path, file_part.content_type
        orig_name = orig_name or file_part.filename
    elif "ftp_file" in fields:
        source = app.storage.take_intake(fields["ftp_file"])
        if source is None:
            raise UploadRefused(f"File {fields['ftp_file']!r} was not found at the FTP intake")
        content_type = ""
    else:
        raise UploadRefused("No file was sent")
    size = os.path.getsize(source)
    if auth.guest and size > GUEST_LIMIT:
        raise UploadRefused("Files above 3 MiB need a signed-in account")
    try:
        expire = int(fields.get("expire", "0") or 0)
    except ValueError:
        raise UploadRefused("The storage time is not a number") from None
    owner = auth.user
    details = {"password": fields.get("password", ""), "title": fields.get("title", ""),
               "folder": fields.get("folder", ""), "expire": expire}
    if not auth.guest:
        app.accounts.add_folder(owner, details["folder"])
        app.accounts.add_used(owner, size)
    if fields.get("extract") == "1" and zipfile.is_zipfile(source):
        unpacked = app.storage.extract_zip(source)
        if source != (file_part.path if file_part else None):
            os.unlink(source)
        items = [app.storage.add_file(path, name, owner, **details) for name, path in unpacked]
        file_set = app.storage.add_set(items, owner, details["title"])
        link = app.link("g", file_set.code)
        count = len(items)
        url = "\n".join([f"{link} ({count} file{'s' if count != 1 else ''})"]
                        + [app.link("f", i.code) for i in items])
        code, name, is_image = file_set.code, orig_name or "files", False
    else:
        item = app.storage.add_file(source, orig_name, owner, content_type, **details)
        link = url = app.link("f", item.code)
        code, name = item.code, item.name
        guessed = mimetypes.guess_type(name)[0] or ""
        is_image = guessed in IMAGE_TYPES
    record.update(code=code, url=url)
    folders = "" if auth.guest else "\t".join(app.accounts.folders(owner))
    links = {"url": url, "qrcode": f"{app.base_url}/qr/{code}.png",
             "messageurl": f"{app.base_url}/members.html"}
    if h.fault and h.fault.kind == "links":
        # The upload is kept as usual; only the links the answer names are the fault's.
        for key, value in h.fault.params.items():
            links[key] = value.replace("{code}", code).replace("{base}", app.base_url) \
                .replace("{foreign}", app.foreign_url)
    return answers.upload_answer(
        code=code, url=links["url"], qrcode=links["qrcode"],
        templates=answers.code_templates(link, link, name, details["title"], is_image),
        folders=folders, message=app.upload_message, messageurl=links["messageurl"],
        socialurl=app.link("v", code), history=f"{app.base_url}/members.html",
        version="1")

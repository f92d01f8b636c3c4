"""Requests under /_stub/ that tests use to arm faults and to see what the stand-in saw."""

import json
from urllib.parse import parse_qsl

from .faults import FaultError, make_fault


def _params(h, method):
    values = dict(parse_qsl(h.split.query, keep_blank_values=True))
    if method == "POST":
        body = bytearray()
        h.read_body(body.extend)
        values.update(parse_qsl(body.decode("utf-8"), keep_blank_values=True))
    return values


def _json(h, status, value):
    return h.respond(status, json.dumps(value, ensure_ascii=False, indent=1).encode("utf-8"),
                     "application/json; charset=utf-8")


def handle(h, app, method):
    name = h.split.path[len("/_stub/"):]
    try:
        params = _params(h, method)
    except UnicodeDecodeError:
        return _json(h, 400, {"error": "control parameters must be UTF-8"})
    if name == "fault":
        try:
            fault = make_fault(params)
        except FaultError as exc:
            return _json(h, 400, {"error": str(exc)})
        app.faults.arm(fault)
        return _json(h, 200, {"armed": fault.as_dict()})
    if name == "faults":
        return _json(h, 200, app.faults.list())
    if name == "clear":
        app.faults.clear()
        return _json(h, 200, {"cleared": True})
    if name == "requests":
        try:
            since = int(params.get("since", 0))
            wait = min(float(params.get("wait", 0)), 30.0)
        except ValueError:
            return _json(h, 400, {"error": "since and wait must be numbers"})
        return _json(h, 200, app.log.entries(since=since, wait=wait))
    if name == "uploads":
        return _json(h, 200, app.uploads_list())
    if name == "ftp":
        return _json(h, 200, app.storage.listing())
    if name == "reset":
        app.faults.clear()
        app.log.clear()
        app.clear_uploads()
        return _json(h, 200, {"reset": True})
    if name == "set":
        try:
            app.set_values(params)
        except ValueError as exc:
            return _json(h, 400, {"error": str(exc)})
        return _json(h, 200, app.describe())
    if name == "config":
        return _json(h, 200, app.describe())
    return _json(h, 404, {"error": f"unknown control request {name!r}"})

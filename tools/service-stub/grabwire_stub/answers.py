"""The texts the service answers: its "<xml" documents, the banner settings and HTML pages."""

import html
from xml.sax.saxutils import escape, quoteattr


def _element(name, text):
    return f"<{name}>{escape(text)}</{name}>"


def xml_answer(elements, version=None):
    """A root "xml" with text children, in the given order; starts with "<xml" exactly."""
    attr = f' Version="{version}"' if version is not None else ""
    body = "".join(_element(name, text) for name, text in elements)
    return f"<xml{attr}>{body}</xml>".encode("utf-8")


def entity_escape(text):
    """The service writes these three characters of its embedding codes as entities, and
    the program's readers turn them back; the XML writer then escapes the ampersands."""
    return text.replace(">", "&gt;").replace("<", "&lt;").replace('"', "&quot;")


def code_templates(link, image_link, name, title, is_image):
    """Four TAB-separated "label||code" entries: blog, forum, instant messenger, wiki."""
    label = title or name
    if is_image:
        blog = f'<a href="{link}"><img src="{image_link}" alt="{label}" /></a>'
        forum = f"[url={link}][img]{image_link}[/img][/url]"
    else:
        blog = f'<a href="{link}">{label}</a>'
        forum = f"[url={link}]{label}[/url]"
    entries = [("Blog", blog), ("Forum", forum), ("IM", link), ("Wiki", f"[{link} {label}]")]
    return "\t".join(f"{lab}||{entity_escape(code)}" for lab, code in entries)


def upload_answer(code, url, qrcode, templates, folders, message, messageurl, socialurl,
                  history, version):
    return xml_answer([("code", code), ("qrcode", qrcode), ("codeTemplates", templates),
                       ("folders", folders), ("history", history), ("message", message),
                       ("messageurl", messageurl), ("url", url), ("socialurl", socialurl),
                       ("version", version)], version=1)


def upload_error(message):
    return xml_answer([("url", "error"), ("message", message)], version=1)


def folders_answer(folders):
    return xml_answer([("folders", "\t".join(folders))])


def version_answer(version, url, size):
    return xml_answer([("version", version), ("url", url), ("size", str(size))])


def social_answer(login, password, message):
    elements = []
    if login:
        elements += [("login", login), ("password", password)]
    elements.append(("message", message))
    return xml_answer(elements)


def promo_answer(image_url, total, used, left, areas):
    """The banner settings, in the layout the program's serializer reads ("Promo")."""
    items = "".join(
        f'<Area Version="1" Left="{l}" Top="{t}" Right="{r}" Bottom="{b}" URL={quoteattr(u)}/>'
        for l, t, r, b, u in areas)
    text = ('<?xml version="1.0" encoding="UTF-8"?>\n'
            f'<Promo Version="1" Image={quoteattr(image_url)}>'
            f'<Space Total="{total}" Used="{used}" Left="{left}"/>'
            f'<Map Version="1"><Items Count="{len(areas)}">{items}</Items></Map>'
            "</Promo>")
    return text.encode("utf-8")


def html_page(title, *paragraphs, raw=""):
    body = "".join(f"<p>{html.escape(p)}</p>" for p in paragraphs)
    return (f"<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>{html.escape(title)}"
            f"</title></head><body><h1>{html.escape(title)}</h1>{body}{raw}</body></html>"
            ).encode("utf-8")

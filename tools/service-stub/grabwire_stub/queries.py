"""The service's GET queries on "/upload/" and the social sign-in."""

import math
from urllib.parse import quote

from . import answers
from .images import BANNER_AREAS

REFUSED = "Wrong login or password"
GUEST_SIGN_IN = "The guest account cannot sign in"
QUOTA_MIB = 1024
SOCIAL_OK = "Signed in through the social network"
SOCIAL_UNKNOWN = "The sign-in key is unknown or has expired"
UPDATE_NAME = "GrabwireSetup.sh"


def _first(query, name, default=None):
    values = query.get(name)
    return values[0] if values else default


def getfolders(h, app, query):
    auth = h.auth
    if not auth.present:
        return h.challenge()
    if not auth.ok:
        return h.respond_text(200, REFUSED)
    folders = [] if auth.guest else app.accounts.folders(auth.user)
    return h.respond_xml(answers.folders_answer(folders))


def authorize(h, app, query):
    auth = h.auth
    if not auth.present:
        return h.challenge()
    if not auth.ok:
        return h.respond_text(200, REFUSED)
    if auth.guest:
        return h.respond_text(200, GUEST_SIGN_IN)
    return h.respond_xml(answers.folders_answer(app.accounts.folders(auth.user)))


def space_of(app, auth):
    """Storage figures in MiB: a quota for users, nothing for the guest."""
    if auth.guest:
        return 0, 0, 0
    used = math.ceil(app.accounts.used(auth.user) / (1 << 20))
    return QUOTA_MIB, used, QUOTA_MIB - used


def banner_settings(h, app, query):
    auth = h.auth
    if not auth.present:
        return h.challenge()
    if not auth.ok:
        return h.respond_text(200, REFUSED)
    language = _first(query, "language", "")
    base = app.base_url
    targets = [f"{base}/members.html?from=banner&language={quote(language)}",
               f"{base}/signup.html?pro=1&from=banner&language={quote(language)}"]
    areas = [(l, t, r, b, url) for (l, t, r, b, _), url in zip(BANNER_AREAS, targets)]
    total, used, left = space_of(app, auth)
    return h.respond_xml(answers.promo_answer(f"{base}/promo/banner.png", total, used, left,
                                              areas))


def getversion(h, app, query):
    if _first(query, "getversion") != "2":
        return h.respond_text(200, "Unknown version query")
    return h.respond_xml(answers.version_answer(
        app.update_version, f"{app.base_url}/download/{UPDATE_NAME}", app.update_size))


def social_login(h, app, query):
    key = _first(query, "key")
    if key is None:
        # The sign-in page the program opens in the browser; it ends with the return address.
        kind = _first(query, "type", "")
        links = "".join(f'<p><a href="grabwire://app/?key={quote(key)}">Return to Grabwire as '
                        f'{user}</a></p>' for key, user in app.accounts.social_keys.items())
        return h.respond_html(200, answers.html_page(
            f"Social sign-in ({kind or 'unknown network'})",
            "The stand-in signs you in at once.", raw=links))
    user = app.accounts.social_keys.get(key)
    if user is None or not app.accounts.is_user(user):
        return h.respond_xml(answers.social_answer("", "", SOCIAL_UNKNOWN))
    return h.respond_xml(answers.social_answer(user, app.accounts.password_of(user), SOCIAL_OK))


def error_answer(h, app, method, message):
    """The "error" fault in the form each endpoint would give it."""
    path = h.split.path
    if path == "/upload/" and method == "POST":
        return h.respond_xml(answers.upload_error(message))
    if path.startswith("/social/"):
        return h.respond_xml(answers.social_answer("", "", message))
    return h.respond_text(200, message)

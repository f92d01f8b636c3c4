"""The service's GET queries, the social sign-in and the pages its links open."""

import struct
import unittest
import xml.etree.ElementTree as ET

from stubproc import TESTER, StubProcess, basic

GUEST = ("guest", "guest")
UA = "GrabwyreUTF1.0.0.1"


def png_size(data):
    assert data[:8] == b"\x89PNG\r\n\x1a\n", data[:8]
    return struct.unpack(">II", data[16:24])


class QueriesTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.stub = StubProcess()

    @classmethod
    def tearDownClass(cls):
        cls.stub.stop()

    def get(self, path, auth=None, **kw):
        return self.stub.request(path, auth=auth, headers={"User-Agent": UA}, **kw)

    def test_folder_queries_by_account(self):
        cases = [
            # path, credentials, expected body
            ("/upload/?mode=getfolders", GUEST, "<xml><folders></folders></xml>"),
            ("/upload/?mode=getfolders", TESTER,
             "<xml><folders>Screenshots\tWork\tFotos äöü</folders></xml>"),
            ("/upload/?mode=authorize", TESTER,
             "<xml><folders>Screenshots\tWork\tFotos äöü</folders></xml>"),
            ("/upload/?mode=getfolders", ("tester", "wrong"), "Wrong login or password"),
            ("/upload/?mode=authorize", ("tester", "wrong"), "Wrong login or password"),
            ("/upload/?mode=authorize", ("nobody", "secret"), "Wrong login or password"),
            ("/upload/?mode=authorize", GUEST, "The guest account cannot sign in"),
        ]
        for path, auth, expected in cases:
            with self.subTest(path=path, auth=auth):
                resp = self.get(path, auth=auth)
                self.assertEqual((resp.status, resp.text), (200, expected))
                entry = self.stub.last_request(path)
                self.assertEqual(entry["auth"]["user"], auth[0])
                self.assertEqual(entry["auth"]["raw_user"], auth[0].encode().hex().upper())
                self.assertEqual(entry["user_agent"], UA)

    def test_credentials_not_hex_encoded_are_refused(self):
        resp = self.stub.request("/upload/?mode=authorize",
                                 headers={"Authorization": basic(*TESTER, encode=str)})
        self.assertEqual(resp.text, "Wrong login or password")
        entry = self.stub.last_request("/upload/?mode=authorize")
        self.assertEqual((entry["auth"]["basic"], entry["auth"]["hex"]), (True, False))

    def test_missing_credentials_are_challenged_where_needed(self):
        for path in ["/upload/?mode=getfolders", "/upload/?mode=authorize",
                     "/upload/?mode=banner_settings&language=English"]:
            resp = self.get(path)
            self.assertEqual(resp.status, 401, path)
            self.assertEqual(resp.headers["WWW-Authenticate"], 'Basic realm="Grabwire"')
        for path in ["/upload/?getversion=2", "/social/app_login.php?key=testerkey"]:
            self.assertEqual(self.get(path).status, 200, path)
            self.assertFalse(self.stub.last_request(path)["auth"]["present"])

    def test_banner_settings_picture_and_areas(self):
        resp = self.get("/upload/?mode=banner_settings&language=Deutsch", auth=TESTER)
        self.assertTrue(resp.text.startswith("<?xml"))
        root = ET.fromstring(resp.body)
        self.assertEqual(root.tag, "Promo")
        space = root.find("Space")
        total, used, left = (int(space.get(k)) for k in ("Total", "Used", "Left"))
        self.assertEqual(total, used + left)
        self.assertGreater(total, 0)
        areas = root.findall("Map/Items/Area")
        self.assertEqual(len(areas), 2)
        picture = self.stub.request(root.get("Image")[len(self.stub.base):])
        self.assertEqual(picture.headers["Content-Type"], "image/png")
        width, height = png_size(picture.body)
        for area in areas:
            left_, top, right, bottom = (int(area.get(k)) for k in ("Left", "Top", "Right",
                                                                     "Bottom"))
            self.assertTrue(0 <= left_ < right <= width and 0 <= top < bottom <= height)
            self.assertIn("language=Deutsch", area.get("URL"))
        guest = ET.fromstring(self.get("/upload/?mode=banner_settings&language=x",
                                       auth=GUEST).body)
        self.assertEqual(guest.find("Space").get("Total"), "0")

    def test_language_with_blank_and_non_ascii_arrives_unencoded(self):
        # The program appends the language name as it is; the request line carries raw bytes.
        import socket
        with socket.create_connection(self.stub.service_address, timeout=5) as sock:
            sock.sendall("GET /upload/?mode=banner_settings&language=Português (Brasil) "
                         "HTTP/1.1\r\nHost: x\r\nConnection: close\r\n"
                         f"Authorization: {basic(*TESTER)}\r\n\r\n".encode("utf-8"))
            data = b""
            while chunk := sock.recv(65536):
                data += chunk
        self.assertIn(b" 200 ", data.split(b"\r\n")[0])
        self.assertIn(b"<Promo", data)

    def test_version_and_update_download(self):
        self.stub.control("set", update_version="7.8.9.10", update_size=1000)
        try:
            root = ET.fromstring(self.get("/upload/?getversion=2").body)
            self.assertEqual(root.tag, "xml")
            self.assertEqual(root.findtext("version"), "7.8.9.10")
            size = int(root.findtext("size"))
            download = self.stub.request(root.findtext("url")[len(self.stub.base):])
            self.assertEqual((download.status, len(download.body)), (200, size))
            self.assertTrue(download.body.startswith(b"#!/bin/sh\n"))
        finally:
            self.stub.control("set", update_version="1.0.0.1", update_size=262144)
        self.assertEqual(self.get("/upload/?getversion=1").text, "Unknown version query")

    def test_social_login_answers(self):
        ok = self.get("/social/app_login.php?key=testerkey")
        self.assertTrue(ok.text.startswith("<xml"))
        root = ET.fromstring(ok.body)
        self.assertEqual((root.findtext("login"), root.findtext("password")), TESTER)
        unknown = ET.fromstring(self.get("/social/app_login.php?key=nokey").body)
        self.assertIsNone(unknown.find("login"))
        self.assertTrue(unknown.findtext("message"))
        page = self.get("/social/app_login.php?type=fb&language=English")
        self.assertIn(b"//app/?key=testerkey", page.body)

    def test_web_pages_open(self):
        for path, status in [("/members.html?show_settings=1", 200), ("/signup.html?pro=1", 200),
                             ("/restore.html", 200), ("/contact.html", 200),
                             ("/en/info.html", 200), ("/ru/info.html", 200), ("/u/tester", 200),
                             ("/share/?type=vk&url=http%3A%2F%2Fx", 200), ("/share/?type=zz", 404),
                             ("/nothing", 404), ("/upload/?mode=unknown", 200)]:
            self.assertEqual(self.get(path).status, status, path)


if __name__ == "__main__":
    unittest.main()

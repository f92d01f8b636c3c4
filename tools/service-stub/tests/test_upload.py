"""POST /upload/ with real multipart forms: answers, links, intake files and unpacking."""

import ftplib
import http.client
import io
import os
import random
import re
import shutil
import subprocess
import tempfile
import unittest
import xml.etree.ElementTree as ET
import zipfile

from stubproc import (TESTER, Response, StubProcess, basic, build_form, text_part,
                      upload_fields)

GUEST = ("guest", "guest")
PNG = b"\x89PNG\r\n\x1a\n" + bytes(random.Random(1).randrange(256) for _ in range(5000))
ANSWER_ELEMENTS = ["code", "qrcode", "codeTemplates", "folders", "history", "message",
                   "messageurl", "url", "socialurl", "version"]


def unescape_codes(text):
    """What the program's readers do with the embedding codes."""
    for entity, char in (("&gt;", ">"), ("&lt;", "<"), ("&quot;", '"')):
        text = re.sub(re.escape(entity), char, text, flags=re.IGNORECASE)
    return text


class UploadTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.stub = StubProcess()

    @classmethod
    def tearDownClass(cls):
        cls.stub.stop()

    def answer(self, resp):
        self.assertEqual(resp.status, 200)
        self.assertTrue(resp.text.startswith("<xml"), resp.text[:80])
        root = ET.fromstring(resp.body)
        self.assertEqual(root.tag, "xml")
        return root

    def fetch(self, url):
        self.assertTrue(url.startswith(self.stub.base), url)
        return self.stub.request(url[len(self.stub.base):])

    def intake_store(self, name, content):
        ftp = ftplib.FTP()
        ftp.connect(*self.stub.service_address, timeout=10)
        ftp.login(self.stub.ready["ftp_user"], self.stub.ready["ftp_password"])
        ftp.cwd("/incoming/")
        ftp.storbinary(f"STOR /incoming/{name}", io.BytesIO(content))
        ftp.quit()

    def test_accepted_upload_answer_link_and_qr_code(self):
        for auth in (TESTER, GUEST):
            with self.subTest(auth=auth[0]):
                root = self.answer(self.stub.upload(upload_fields(content=PNG, title="Shot <1>"),
                                                    auth=auth))
                self.assertEqual([child.tag for child in root], ANSWER_ELEMENTS)
                url = root.findtext("url")
                served = self.fetch(url)
                self.assertEqual((served.body, served.headers["Content-Type"]),
                                 (PNG, "image/png"))
                qr = self.fetch(root.findtext("qrcode"))
                self.assertEqual(qr.body[:8], b"\x89PNG\r\n\x1a\n")
                self.assertEqual(self.fetch(root.findtext("socialurl")).status, 200)
                folders = root.findtext("folders") or ""
                self.assertEqual(folders, "" if auth == GUEST else "Screenshots\tWork\tFotos äöü")

    def test_code_templates_are_escaped_as_the_readers_expect(self):
        root = self.answer(self.stub.upload(upload_fields(content=PNG, title='Say "hi"')))
        raw = root.findtext("codeTemplates")
        self.assertNotIn("<", raw)
        self.assertNotIn('"', raw)
        entries = raw.split("\t")
        self.assertEqual([e.split("||")[0] for e in entries], ["Blog", "Forum", "IM", "Wiki"])
        link = root.findtext("url")
        codes = [unescape_codes(e.split("||", 1)[1]) for e in entries]
        self.assertEqual(codes[0],
                         f'<a href="{link}"><img src="{link}" alt="Say "hi"" /></a>')
        self.assertEqual(codes[1], f"[url={link}][img]{link}[/img][/url]")
        self.assertEqual(codes[2], link)
        self.assertEqual(codes[3], f'[{link} Say "hi"]')

    def test_fields_are_recorded_as_sent(self):
        self.stub.control("reset")
        fields = upload_fields(content=PNG, title="Заголовок", folder="New folder", expire=7,
                               password="pw", orig="clip.png")
        self.answer(self.stub.upload(fields))
        record = self.stub.control("uploads")[-1]
        self.assertEqual(record["result"], "ok")
        seen = [(f["name"], f.get("value"), f["charset"], f["transfer_encoding"])
                for f in record["fields"]]
        self.assertEqual(seen, [("language", "English", "", ""), ("mode", "upload", "", ""),
                                ("title", "Заголовок", "utf-8", "8bit"),
                                ("folder", "New folder", "utf-8", "8bit"),
                                ("expire", "7", "", ""), ("password", "pw", "utf-8", "8bit"),
                                ("orig_file", "clip.png", "", ""), ("file", None, "", "")])
        file_field = record["fields"][-1]
        self.assertEqual((file_field["filename"], file_field["content_type"],
                          file_field["size"]), ("clip.png", "image/jpeg", len(PNG)))
        # the new folder now belongs to the account
        folders = self.stub.request("/upload/?mode=getfolders", auth=TESTER).text
        self.assertIn("\tNew folder<", folders)

    def test_accepted_upload_can_carry_a_message(self):
        self.stub.control("set", upload_message="Stored for 7 days")
        try:
            root = self.answer(self.stub.upload(upload_fields()))
        finally:
            self.stub.control("set", upload_message="")
        self.assertEqual(root.findtext("message"), "Stored for 7 days")
        self.assertTrue(root.findtext("url").startswith("http://"))
        self.assertEqual(self.answer(self.stub.upload(upload_fields())).findtext("message"), "")

    def test_password_protects_the_link(self):
        root = self.answer(self.stub.upload(upload_fields(content=b"secret text", orig="s.txt",
                                                          password="open sesame")))
        url = root.findtext("url")
        self.assertEqual(self.fetch(url).status, 403)
        self.assertEqual(self.fetch(url + "?password=open%20sesame").body, b"secret text")

    def test_hostile_file_names_stay_inside_the_store(self):
        root = self.answer(self.stub.upload(upload_fields(
            content=b"payload", filename="../../../evil.txt", orig="../../../evil.txt")))
        served = self.fetch(root.findtext("url"))
        self.assertEqual(served.body, b"payload")
        self.assertIn("evil.txt", served.headers["Content-Disposition"])
        storage = self.stub.storage
        self.assertFalse(os.path.exists(os.path.join(os.path.dirname(storage), "evil.txt")))
        for top, _, names in os.walk(storage):
            if "evil.txt" in names:
                self.assertTrue(top.startswith(os.path.join(storage, "files")))

    def test_file_taken_from_the_ftp_intake(self):
        content = os.urandom(1_200_000)
        self.intake_store("clip4242.uploaded2", content)
        root = self.answer(self.stub.upload(upload_fields(ftp_file="/incoming/clip4242.uploaded2",
                                                          orig="big.png")))
        self.assertEqual(self.fetch(root.findtext("url")).body, content)
        self.assertEqual(self.stub.control("ftp")["intake"], [])
        # the same name again is gone now
        again = self.answer(self.stub.upload(upload_fields(
            ftp_file="/incoming/clip4242.uploaded2")))
        self.assertEqual(again.findtext("url"), "error")

    def test_refusals_answer_error_with_a_message(self):
        self.intake_store("clip1.uploaded2", b"x")
        big = b"\0" * (3145728 + 1)
        cases = [
            ("wrong password", upload_fields(), ("tester", "nope"), "Wrong login or password"),
            ("guest above 3 MiB", upload_fields(content=big), GUEST, "3 MiB"),
            ("no file", upload_fields()[:-1], TESTER, "No file"),
            ("wrong mode", [text_part("mode", "delete")] + upload_fields()[2:], TESTER, "mode"),
            ("intake path outside", upload_fields(ftp_file="/etc/passwd"), TESTER, "not found"),
            ("intake climbing", upload_fields(ftp_file="/incoming/../incoming/clip1.uploaded2"),
             TESTER, "not found"),
        ]
        for label, fields, auth, message in cases:
            with self.subTest(label):
                root = self.answer(self.stub.upload(fields, auth=auth))
                self.assertEqual(root.findtext("url"), "error")
                self.assertIn(message, root.findtext("message"))
        broken = self.stub.request("/upload/", data=b"not a form", auth=TESTER,
                                   headers={"Content-Type": "multipart/form-data; boundary=X"})
        self.assertEqual(self.answer(broken).findtext("url"), "error")
        self.assertEqual(self.stub.request("/upload/", data=b"x").status, 401)

    def test_extract_publishes_each_file_of_the_archive(self):
        files = [("one.txt", b"first"), ("sub/two.png", PNG), ("three.bin", os.urandom(3000))]
        archive = io.BytesIO()
        with zipfile.ZipFile(archive, "w") as zf:
            for name, data in files:
                zf.writestr(name, data)
        root = self.answer(self.stub.upload(upload_fields(
            content=archive.getvalue(), filename="{guid}.zip", orig="clip.zip", extract=True)))
        lines = root.findtext("url").split("\n")
        self.assertEqual(len(lines), 4)
        set_link = lines[0].split(" ")[0]
        self.assertIn("3 files", lines[0])
        page = self.fetch(set_link)
        for line, (name, data) in zip(lines[1:], files):
            self.assertEqual(self.fetch(line).body, data)
            self.assertIn(os.path.basename(name).encode(), page.body)
        # without "extract" the archive stays one file
        root = self.answer(self.stub.upload(upload_fields(content=archive.getvalue(),
                                                          orig="clip.zip")))
        self.assertEqual(self.fetch(root.findtext("url")).body, archive.getvalue())
        # "extract" on something that is no archive publishes it as it is
        root = self.answer(self.stub.upload(upload_fields(content=b"plain", orig="a.txt",
                                                          extract=True)))
        self.assertEqual(self.fetch(root.findtext("url")).body, b"plain")

    def test_chunked_and_large_bodies(self):
        content = os.urandom(5 << 20)
        body, ctype = build_form(upload_fields(content=content))
        conn = http.client.HTTPConnection(*self.stub.service_address, timeout=30)
        headers = {"Content-Type": ctype, "Authorization": basic(*TESTER)}
        pieces = (body[i:i + 100_000] for i in range(0, len(body), 100_000))
        conn.request("POST", "/upload/", body=pieces, headers=headers, encode_chunked=True)
        raw = conn.getresponse()
        root = self.answer(Response(raw.status, raw.headers, raw.read()))
        conn.close()
        self.assertEqual(self.fetch(root.findtext("url")).body, content)


if __name__ == "__main__":
    unittest.main()


@unittest.skipUnless(shutil.which("curl"), "needs the curl command")
class CurlFormTest(unittest.TestCase):
    """A form built by libcurl, the library the program's transport uses."""

    def test_curl_form_with_charsets_and_an_odd_file_name(self):
        stub = StubProcess()
        self.addCleanup(stub.stop)
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, 'my "clip" ф.png')
            with open(path, "wb") as out:
                out.write(PNG)
            utf8 = ';type=text/plain; charset=utf-8;headers="Content-Transfer-Encoding: 8bit"'
            done = subprocess.run(
                ["curl", "-sS", "--fail", "-A", "GrabwyreUTF1.0.0.1",
                 "-u", "746573746572:736563726574",
                 "-F", "language=English", "-F", "mode=upload",
                 "-F", "title=Привет" + utf8, "-F", "folder=" + utf8,
                 "-F", "orig_file=clip.png",
                 "-F", f"file=@{path};type=image/jpeg",
                 stub.base + "/upload/"], capture_output=True, timeout=30)
        self.assertEqual(done.returncode, 0, done.stderr)
        root = ET.fromstring(done.stdout)
        self.assertEqual(stub.request(root.findtext("url")[len(stub.base):]).body, PNG)
        fields = stub.control("uploads")[-1]["fields"]
        self.assertEqual([(f["name"], f["charset"], f["transfer_encoding"]) for f in fields],
                         [("language", "", ""), ("mode", "", ""), ("title", "utf-8", "8bit"),
                          ("folder", "utf-8", "8bit"), ("orig_file", "", ""), ("file", "", "")])
        self.assertEqual((fields[2]["value"], fields[3]["value"]), ("Привет", ""))
        self.assertIn("clip", fields[5]["filename"])
        self.assertTrue(fields[5]["filename"].endswith("ф.png"))
        self.assertEqual(stub.last_request("/upload/")["user_agent"], "GrabwyreUTF1.0.0.1")

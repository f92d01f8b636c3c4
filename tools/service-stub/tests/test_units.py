"""The stand-in's own building blocks: credentials, names, multipart bodies, fault rules."""

import os
import tempfile
import unittest

import stubproc  # noqa: F401  (puts the stand-in on the import path)
from grabwire_stub.accounts import Accounts, hex_decode, hex_encode
from grabwire_stub.faults import FaultError, parse_rule
from grabwire_stub.multipart import MultipartError, MultipartParser, boundary_of, parse_bytes
from grabwire_stub.storage import safe_name
from stubproc import basic, build_form, file_part, text_part


class HexTest(unittest.TestCase):
    def test_round_trip_and_strictness(self):
        for text, encoded in [("abc", "616263"), ("", ""), ("guest", "6775657374"),
                              ("ä", "C3A4")]:
            self.assertEqual(hex_encode(text), encoded)
            self.assertEqual(hex_decode(encoded), text)
        # lower case, odd length, non-hex and invalid UTF-8 are never what the program sends
        for bad in ["616a63", "61626", "6G", "FF"]:
            self.assertIsNone(hex_decode(bad), bad)

    def test_credentials_check(self):
        accounts = Accounts("guest", {"tester": "secret", "jö": "Pass"})
        cases = [
            (basic("tester", "secret"), True, False, "tester"),
            (basic("guest", "guest"), True, True, "guest"),
            (basic("tester", "wrong"), False, False, "tester"),
            (basic("guest", "secret"), False, False, "guest"),
            (basic("nobody", "secret"), False, False, "nobody"),
            (basic("tester", "secret", encode=lambda t: t), False, False, None),  # not hex
            (basic("jö", "Pass"), True, False, "jö"),
            (basic("jö", "Pass", encode=lambda t: hex_encode(t).lower()), False, False, None),
            ("Bearer abc", False, False, None),
            ("Basic !!!", False, False, None),
        ]
        for header, ok, guest, user in cases:
            with self.subTest(header=header):
                result = accounts.check(header)
                self.assertEqual((result.ok, result.guest, result.user), (ok, guest, user))
        self.assertFalse(accounts.check(None).present)


class SafeNameTest(unittest.TestCase):
    def test_names_cannot_leave_their_folder(self):
        cases = [("clip.png", "clip.png"), ("../../etc/passwd", "passwd"),
                 ("..\\..\\boot.ini", "boot.ini"), ("..", "file"), ("/", "file"),
                 ("a/b/../c.txt", "c.txt"), ("tab\tname\n.txt", "tabname.txt"),
                 (".hidden", "hidden"), ("фото.jpg", "фото.jpg"), ("", "file")]
        for raw, expected in cases:
            self.assertEqual(safe_name(raw), expected, raw)
        self.assertLessEqual(len(safe_name("x" * 500 + ".png").encode()), 200)
        self.assertTrue(safe_name("x" * 500 + ".png").endswith(".png"))


class MultipartTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()

    def tearDown(self):
        for name in os.listdir(self.dir):
            os.unlink(os.path.join(self.dir, name))
        os.rmdir(self.dir)

    def test_any_split_of_a_real_body_gives_the_same_parts(self):
        content = bytes(range(256)) * 40 + b"\r\n--not-the-boundary\r\n" + b"\r" * 3
        body, ctype = build_form([text_part("language", "English"),
                                  text_part("title", "Привет \"q\"", utf8=True),
                                  text_part("folder", ""),
                                  file_part("file", "c l;ip.png", content, "image/jpeg")])
        for piece in (1, 7, 64, 1000, len(body)):
            with self.subTest(piece=piece):
                parser = MultipartParser(boundary_of(ctype), self.dir)
                for start in range(0, len(body), piece):
                    parser.feed(body[start:start + piece])
                parts = parser.close()
                self.assertEqual([p.name for p in parts], ["language", "title", "folder", "file"])
                self.assertEqual(parts[1].value(), "Привет \"q\"")
                self.assertEqual((parts[1].charset, parts[1].transfer_encoding), ("utf-8", "8bit"))
                self.assertEqual(parts[2].value(), "")
                self.assertEqual(parts[3].filename, "c l;ip.png")
                with open(parts[3].path, "rb") as f:
                    self.assertEqual(f.read(), content)
                os.unlink(parts[3].path)

    def test_broken_bodies_are_refused_and_leave_no_files(self):
        good, ctype = build_form([file_part("file", "a.bin", b"x" * 100)])
        cases = [good[:-10], good.replace(b"Content-Disposition", b"Content-Dispositio"),
                 good.replace(b"form-data", b"attachment"), b"no delimiter at all"]
        for body in cases:
            with self.subTest(body=body[:40]):
                with self.assertRaises(MultipartError):
                    parse_bytes(ctype, body, self.dir)
                self.assertEqual(os.listdir(self.dir), [])
        for bad_type in ["text/plain", "multipart/form-data", None]:
            with self.assertRaises(MultipartError):
                boundary_of(bad_type)

    def test_preamble_quoted_boundary_and_rfc5987_names(self):
        body = (b"preamble\r\n--B\r\nContent-Disposition: form-data; name=\"f\"; "
                b"filename*=UTF-8''%D1%84.txt\r\n\r\ndata\r\n--B--\r\nepilogue")
        parts = parse_bytes('multipart/form-data; boundary="B"', body, self.dir)
        self.assertEqual((parts[0].filename, parts[0].size), ("ф.txt", 4))
        os.unlink(parts[0].path)


class FaultSpecTest(unittest.TestCase):
    def test_specs(self):
        fault = parse_rule("slow,rate=1000,path=/upload/,count=0,method=post")
        self.assertEqual((fault.kind, fault.int("rate", 0), fault.path, fault.count,
                          fault.method), ("slow", 1000, "/upload/", 0, "POST"))
        self.assertEqual(parse_rule("slow,rate=5,proto=ftp").proto, "ftp")
        for bad in ["nonsense", "slow", "slow,rate=x", "cut,side=middle", "notxml,rate=3",
                    "status,code=99", "cut,proto=ftp", "slow,rate", "drop,count=-1"]:
            with self.assertRaises(FaultError, msg=bad):
                parse_rule(bad)


if __name__ == "__main__":
    unittest.main()

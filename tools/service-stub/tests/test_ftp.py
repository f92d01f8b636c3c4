"""FTP: the service's intake on the service port and the users' own servers, both modes."""

import ftplib
import io
import os
import unittest
import urllib.request

from stubproc import StubProcess


class FTPTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.stub = StubProcess("--ftp-account", "other:pw2")

    @classmethod
    def tearDownClass(cls):
        cls.stub.stop()

    def connect(self, address, user, password, passive=True):
        ftp = ftplib.FTP()
        self.addCleanup(ftp.close)
        ftp.connect(*address, timeout=10)
        ftp.login(user, password)
        ftp.set_pasv(passive)
        return ftp

    def events(self, event):
        return [e for e in self.stub.control("requests", wait=5)
                if e.get("proto") == "ftp" and e.get("event") == event]

    def test_intake_store_in_both_modes_on_both_ports(self):
        intake = (self.stub.ready["ftp_user"], self.stub.ready["ftp_password"])
        self.assertEqual(intake[0], "anonymous@" + self.stub.host)
        for label, address in (("service port", self.stub.service_address),
                               ("ftp port", self.stub.ftp_address)):
            for passive in (True, False):
                with self.subTest(label, passive=passive):
                    name = f"clip{int(passive)}{len(label)}.uploaded2"
                    content = os.urandom(300_000)
                    ftp = self.connect(address, *intake, passive=passive)
                    ftp.cwd("/incoming/")
                    ftp.voidcmd("TYPE I")
                    ftp.storbinary(f"STOR /incoming/{name}", io.BytesIO(content))
                    ftp.quit()
                    listing = {f["path"]: f["size"] for f in self.stub.control("ftp")["intake"]}
                    self.assertEqual(listing.get("/incoming/" + name), len(content))
        self.assertTrue(self.events("pasv"))
        self.assertTrue(self.events("port"))

    def test_user_server_store_is_served_over_http(self):
        ftp = self.connect(self.stub.ftp_address, "ftpuser", "ftppass", passive=False)
        ftp.cwd("/pub")
        ftp.storbinary("STOR clip-2026-01-02-03-04-05.png", io.BytesIO(b"png bytes"))
        ftp.quit()
        url = f"{self.stub.base}/ftp/ftpuser/pub/clip-2026-01-02-03-04-05.png"
        with urllib.request.urlopen(url, timeout=10) as resp:
            self.assertEqual(resp.read(), b"png bytes")
        stored = self.events("stored")[-1]
        self.assertEqual((stored["user"], stored["path"]),
                         ("ftpuser", "/pub/clip-2026-01-02-03-04-05.png"))
        # accounts are separate: the other account does not see it
        other = self.connect(self.stub.ftp_address, "other", "pw2")
        self.assertEqual(other.nlst("/pub"), [])

    def test_failures_are_clear_errors(self):
        cases = [
            ("wrong password", lambda: self.connect(self.stub.ftp_address, "ftpuser", "bad"),
             "530"),
            ("intake password", lambda: self.connect(self.stub.service_address,
                                                     self.stub.ready["ftp_user"], "bad"), "530"),
            ("missing folder", lambda: self.connect(self.stub.ftp_address, "ftpuser",
                                                    "ftppass").cwd("/nope"), "550"),
            ("intake cannot read back", lambda: self.connect(
                self.stub.ftp_address, self.stub.ready["ftp_user"],
                self.stub.ready["ftp_password"]).retrbinary("RETR /incoming/x", print), "550"),
        ]
        for label, action, code in cases:
            with self.subTest(label):
                with self.assertRaises(ftplib.error_perm) as caught:
                    action()
                self.assertTrue(str(caught.exception).startswith(code), caught.exception)
        self.assertTrue(self.events("login-failed"))

    def test_public_ftp_addresses_cannot_climb_out(self):
        for path in ["/ftp/ftpuser/../other/pub/x", "/ftp/ftpuser/%2e%2e/%2e%2e/etc/passwd",
                     "/ftp/..%2F..%2Fetc/passwd", "/ftp/nobody/pub/x"]:
            self.assertEqual(self.stub.request(path).status, 404, path)


if __name__ == "__main__":
    unittest.main()

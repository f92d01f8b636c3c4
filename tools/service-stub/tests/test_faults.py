"""Faults armed by control request or command line, each seen through a real client."""

import ftplib
import http.client
import io
import json
import os
import socket
import time
import unittest
import xml.etree.ElementTree as ET

from stubproc import TESTER, StubProcess, basic, build_form, upload_fields

VERSION = "/upload/?getversion=2"
FOLDERS = "/upload/?mode=getfolders"
DOWNLOAD = "/download/GrabwireSetup.sh"


class FaultsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.stub = StubProcess("--update-size", "40000")

    @classmethod
    def tearDownClass(cls):
        cls.stub.stop()

    def setUp(self):
        self.stub.control("reset")

    def conn(self, timeout=10):
        conn = http.client.HTTPConnection(*self.stub.service_address, timeout=timeout)
        self.addCleanup(conn.close)
        return conn

    @staticmethod
    def hang_up(conn, resp, sock=None):
        # The response keeps its own file on the socket: until it is closed too the descriptor
        # stays open, and a stand-in still writing may wait on a full window instead of a reset.
        (sock or conn.sock).shutdown(socket.SHUT_RDWR)
        conn.close()
        resp.close()

    def entry(self, target):
        entries = [e for e in self.stub.control("requests", wait=10)
                   if e.get("target") == target]
        return entries[-1]

    def test_answer_replacing_faults(self):
        cases = [
            # kind, params, request, expected status, expected body start
            ("notxml", {}, ("GET", FOLDERS), 200, b"Service temporarily unavailable"),
            ("notxml", {"text": "Maintenance"}, ("GET", VERSION), 200, b"Maintenance"),
            ("error", {"message": "Disk full"}, ("GET", FOLDERS), 200, b"Disk full"),
            ("raw", {"body": '<?xml version="1.0"?><xml/>'}, ("GET", VERSION), 200,
             b'<?xml version="1.0"?><xml/>'),
            ("raw", {"body": "<xml><url>ERROR</url>", "status": "200"}, ("POST", "/upload/"),
             200, b"<xml><url>ERROR</url>"),
            ("status", {"code": "503"}, ("GET", VERSION), 503, b"Service Unavailable"),
        ]
        for kind, params, (method, path), status, body in cases:
            with self.subTest(kind=kind, params=params):
                self.stub.arm(kind, **params)
                data = build_form(upload_fields())[0] if method == "POST" else None
                resp = self.stub.request(path, data=data, auth=TESTER, method=method)
                self.assertEqual(resp.status, status)
                self.assertTrue(resp.body.startswith(body), resp.body[:80])
                self.assertEqual(self.entry(path)["fault"], kind)
                # used up: the next answer is the real one again
                again = self.stub.request(VERSION)
                self.assertTrue(again.text.startswith("<xml><version>"), again.text)

    def test_error_takes_the_form_of_each_endpoint(self):
        self.stub.arm("error", message="Quota exceeded")
        root = ET.fromstring(self.stub.upload(upload_fields()).body)
        self.assertEqual((root.findtext("url"), root.findtext("message")),
                         ("error", "Quota exceeded"))
        self.stub.arm("error", message="Key expired")
        root = ET.fromstring(self.stub.request("/social/app_login.php?key=testerkey").body)
        self.assertEqual((root.find("login"), root.findtext("message")), (None, "Key expired"))

    def test_matching_by_path_method_and_count(self):
        self.stub.arm("notxml", path=DOWNLOAD, count=2)
        self.stub.arm("notxml", text="posted", method="POST")
        self.assertTrue(self.stub.request(VERSION).text.startswith("<xml"))
        self.assertEqual(self.stub.request(DOWNLOAD).text, "Service temporarily unavailable")
        self.assertEqual(self.stub.request(DOWNLOAD).text, "Service temporarily unavailable")
        self.assertEqual(len(self.stub.request(DOWNLOAD).body), 40000)
        self.assertEqual(self.stub.upload(upload_fields()).text, "posted")
        self.stub.arm("drop", path="/upload/?mode=", count=0)
        self.assertEqual(len(self.stub.control("faults")), 1)
        for _ in range(2):
            with self.assertRaises(Exception):
                self.stub.request(FOLDERS, auth=TESTER)
        self.stub.control("clear")
        self.assertEqual(self.stub.request(FOLDERS, auth=TESTER).status, 200)

    def test_slow_answer_and_slow_upload(self):
        self.stub.arm("slow", rate=80000, path=DOWNLOAD)
        start = time.monotonic()
        self.assertEqual(len(self.stub.request(DOWNLOAD).body), 40000)
        self.assertGreaterEqual(time.monotonic() - start, 0.4)
        body, ctype = build_form(upload_fields(content=b"u" * 60000))
        self.stub.arm("slow", rate=100000, method="POST")
        start = time.monotonic()
        resp = self.stub.request("/upload/", data=body, auth=TESTER,
                                 headers={"Content-Type": ctype})
        self.assertGreaterEqual(time.monotonic() - start, 0.5)
        self.assertEqual(ET.fromstring(resp.body).findtext("url")[:7], "http://")

    def test_client_closing_a_slow_transfer_is_seen(self):
        self.stub.arm("slow", rate=20000, path=DOWNLOAD)
        conn = self.conn()
        conn.request("GET", DOWNLOAD)
        resp = conn.getresponse()
        self.assertEqual(len(resp.read(5000)), 5000)
        self.hang_up(conn, resp)
        entry = self.entry(DOWNLOAD)
        self.assertEqual(entry["outcome"], "client-closed")
        self.assertLess(entry["bytes_out"], 40000)

    def test_client_closing_a_slow_upload_is_seen_and_leaves_nothing(self):
        self.stub.arm("slow", rate=200000, method="POST")
        body, ctype = build_form(upload_fields(content=b"z" * 400_000))
        sock = socket.create_connection(self.stub.service_address, timeout=10)
        sock.sendall(f"POST /upload/ HTTP/1.1\r\nHost: x\r\nContent-Type: {ctype}\r\n"
                     f"Content-Length: {len(body)}\r\nAuthorization: {basic(*TESTER)}\r\n\r\n"
                     .encode() + body[:100_000])
        time.sleep(0.3)
        sock.close()
        entry = self.entry("/upload/")
        self.assertEqual(entry["outcome"], "client-closed")
        self.assertEqual(entry["bytes_in"], 100_000)   # all that was sent, then the end
        self.assertEqual(self.stub.control("uploads"), [])
        self.assertEqual(os.listdir(os.path.join(self.stub.storage, "work")), [])

    def test_hang_until_the_client_gives_up(self):
        self.stub.arm("hang")
        conn = self.conn(timeout=0.5)
        conn.request("GET", FOLDERS, headers={"Authorization": basic(*TESTER)})
        with self.assertRaises(socket.timeout):
            conn.getresponse()
        conn.close()
        self.assertEqual(self.entry(FOLDERS)["outcome"], "client-closed")

    def test_cut_answer_and_cut_request(self):
        self.stub.arm("cut", at=1000, path=DOWNLOAD)
        conn = self.conn()
        conn.request("GET", DOWNLOAD)
        resp = conn.getresponse()
        self.assertEqual(resp.getheader("Content-Length"), "40000")
        with self.assertRaises(http.client.IncompleteRead) as caught:
            resp.read()
        self.assertEqual(len(caught.exception.partial), 1000)
        self.assertEqual((self.entry(DOWNLOAD)["outcome"], self.entry(DOWNLOAD)["bytes_out"]),
                         ("cut", 1000))

        self.stub.arm("cut", side="request", at=50000, method="POST")
        body, ctype = build_form(upload_fields(content=b"c" * 2_000_000))
        conn = self.conn()
        with self.assertRaises((ConnectionError, http.client.HTTPException)):
            conn.request("POST", "/upload/", body=body,
                         headers={"Content-Type": ctype, "Authorization": basic(*TESTER)})
            conn.getresponse().read()
        entry = self.entry("/upload/")
        self.assertEqual((entry["outcome"], entry["bytes_in"]), ("cut", 50000))
        self.assertEqual(self.stub.control("uploads"), [])

    def test_download_of_the_wrong_size(self):
        size = int(ET.fromstring(self.stub.request(VERSION).body).findtext("size"))
        for delta in (-1, 5, -size):
            with self.subTest(delta=delta):
                self.stub.arm("wrongsize", delta=delta, path=DOWNLOAD)
                body = self.stub.request(DOWNLOAD).body
                self.assertEqual(len(body), size + delta)
        self.assertEqual(len(self.stub.request(DOWNLOAD).body), size)

    def test_drop_closes_without_an_answer(self):
        self.stub.arm("drop")
        conn = self.conn()
        conn.request("GET", VERSION)
        with self.assertRaises((ConnectionError, http.client.RemoteDisconnected)):
            conn.getresponse()
        self.assertEqual(self.entry(VERSION)["outcome"], "dropped")

    def test_ftp_throttle(self):
        self.stub.arm("slow", proto="ftp", rate=100000)
        ftp = ftplib.FTP()
        self.addCleanup(ftp.close)
        ftp.connect(*self.stub.ftp_address, timeout=10)
        ftp.login("ftpuser", "ftppass")
        start = time.monotonic()
        ftp.storbinary("STOR /pub/slow.bin", io.BytesIO(b"s" * 60000))
        self.assertGreaterEqual(time.monotonic() - start, 0.4)
        start = time.monotonic()
        ftp.storbinary("STOR /pub/fast.bin", io.BytesIO(b"f" * 60000))
        self.assertLess(time.monotonic() - start, 0.4)

    def test_huge_answers_are_sent_only_as_far_as_the_client_reads(self):
        for announce in (1, 0):
            with self.subTest(announce=announce):
                self.stub.control("reset")
                self.stub.arm("huge", announce=announce, path=FOLDERS)
                conn = self.conn()
                conn.request("GET", FOLDERS, headers={"Authorization": basic(*TESTER)})
                sock = conn.sock   # an answer without length takes the socket over
                resp = conn.getresponse()
                self.assertEqual(resp.getheader("Content-Length"),
                                 "200000000" if announce else None)
                self.assertEqual(resp.read(10), b"<xml><url>")
                self.assertEqual(len(resp.read(1_000_000)), 1_000_000)
                self.hang_up(conn, resp, sock)
                entry = self.entry(FOLDERS)
                self.assertEqual((entry["fault"], entry["outcome"]), ("huge", "client-closed"))
                self.assertLess(entry["bytes_out"], 100_000_000)

    def test_a_small_huge_answer_is_complete(self):
        self.stub.arm("huge", size=300_000, method="POST")
        resp = self.stub.upload(upload_fields())
        self.assertEqual(len(resp.body), 300_000)
        self.assertTrue(resp.body.startswith(b"<xml><url>xxx"))
        self.assertEqual(self.stub.control("uploads"), [])

    def test_an_endless_answer_goes_on_until_the_client_closes(self):
        self.stub.arm("endless")
        conn = self.conn()
        conn.request("GET", VERSION)
        sock = conn.sock
        resp = conn.getresponse()
        self.assertIsNone(resp.getheader("Content-Length"))
        read = 0
        while read < 5_000_000:
            read += len(resp.read(262144))
        self.hang_up(conn, resp, sock)
        entry = self.entry(VERSION)
        self.assertEqual((entry["fault"], entry["outcome"]), ("endless", "client-closed"))
        self.assertGreaterEqual(entry["bytes_out"], 5_000_000)

    def test_a_trickling_answer_sends_one_byte_per_interval(self):
        # The real answer, then a given body: both complete, byte by byte.
        self.stub.arm("trickle", interval=20, path=VERSION)
        self.assertTrue(self.stub.request(VERSION).text.startswith("<xml><version>"))
        self.stub.arm("trickle", interval=150, body="<xml/>", path=VERSION)
        start = time.monotonic()
        self.assertEqual(self.stub.request(VERSION).body, b"<xml/>")
        self.assertGreaterEqual(time.monotonic() - start, 0.7)   # five pauses between six bytes
        self.assertEqual(self.entry(VERSION)["fault"], "trickle")

    def test_a_client_leaving_a_trickle_is_seen(self):
        self.stub.arm("trickle", interval=100, path=VERSION)
        conn = self.conn()
        conn.request("GET", VERSION)
        resp = conn.getresponse()
        self.assertEqual(resp.read(3), b"<xm")
        self.hang_up(conn, resp)
        entry = self.entry(VERSION)
        self.assertEqual(entry["outcome"], "client-closed")
        self.assertLess(entry["bytes_out"], len(self.stub.request(VERSION).body))

    def test_links_replace_the_answers_links_and_the_foreign_port_serves_them(self):
        self.stub.arm("links", method="POST", url="javascript:alert(1)",
                      qrcode="{foreign}/qr/{code}.png", messageurl="file:///etc/passwd")
        root = ET.fromstring(self.stub.upload(upload_fields()).body)
        self.assertEqual(root.findtext("url"), "javascript:alert(1)")
        self.assertEqual(root.findtext("messageurl"), "file:///etc/passwd")
        code = root.findtext("code")
        foreign = self.stub.ready["foreign"]
        self.assertEqual(root.findtext("qrcode"), f"http://{foreign}/qr/{code}.png")
        # The upload itself is kept as usual.
        self.assertEqual(self.stub.control("uploads")[-1]["result"], "ok")
        self.assertEqual(self.stub.control("config")["foreign_port"],
                         int(foreign.rsplit(":", 1)[1]))

        conn = http.client.HTTPConnection(*foreign.split(":"), timeout=10)
        self.addCleanup(conn.close)
        conn.request("GET", f"/qr/{code}.png", headers={"Authorization": basic(*TESTER)})
        self.assertTrue(conn.getresponse().read().startswith(b"\x89PNG"))
        entry = self.entry(f"/qr/{code}.png")
        self.assertEqual((entry["listener"], entry["auth"]["present"]), ("foreign", True))
        self.assertEqual(self.entry("/upload/")["listener"], "service")

    def test_bad_fault_requests_are_refused(self):
        for params in [{"kind": "nonsense"}, {"kind": "slow"}, {"kind": "cut", "side": "x"},
                       {"kind": "hang", "proto": "ftp"}, {"kind": "drop", "count": "x"},
                       {"kind": "huge", "size": "0"}, {"kind": "trickle", "interval": "0"},
                       {"kind": "links", "body": "x"}]:
            resp = self.stub.request("/_stub/fault?" + "&".join(f"{k}={v}"
                                                                 for k, v in params.items()))
            self.assertEqual(resp.status, 400, params)
            self.assertIn("error", json.loads(resp.body))
        self.assertEqual(self.stub.control("faults"), [])


class CommandLineFaultTest(unittest.TestCase):
    def test_faults_given_at_start(self):
        stub = StubProcess("--fault", "notxml,text=Down for maintenance,path=/upload/?getversion",
                           "--fault", "status,code=500,count=0,path=/download/")
        try:
            self.assertEqual(stub.request(VERSION).text, "Down for maintenance")
            self.assertTrue(stub.request(VERSION).text.startswith("<xml"))
            for _ in range(2):
                self.assertEqual(stub.request(DOWNLOAD).status, 500)
        finally:
            stub.stop()


if __name__ == "__main__":
    unittest.main()

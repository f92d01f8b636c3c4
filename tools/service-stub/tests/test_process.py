"""The stand-in as a process: configuration from the environment, start script, clean exit."""

import os
import re
import signal
import socket
import subprocess
import time
import unittest
import urllib.request

from stubproc import PYTHON, SCRIPT, STUB_DIR, StubProcess, clean_env

START = os.path.join(STUB_DIR, "start.sh")


def free_port():
    with socket.socket() as sock:
        sock.bind(("127.0.0.1", 0))
        return sock.getsockname()[1]


def gone(pid, within=5.0):
    deadline = time.monotonic() + within
    while time.monotonic() < deadline:
        try:
            os.kill(pid, 0)
        except ProcessLookupError:
            return True
        time.sleep(0.05)
    return False


class ProcessTest(unittest.TestCase):
    def test_environment_values_and_options(self):
        port = free_port()
        env = clean_env(GRABWIRE_SERVICE_HOST=f"127.0.0.1:{port}", GRABWIRE_SERVICE_GUEST="gast",
                        GRABWIRE_SERVICE_FTP_USER="intake", GRABWIRE_SERVICE_FTP_PASSWORD="pw")
        stub = StubProcess(env=env)
        try:
            self.assertEqual((stub.host, stub.ready["guest"], stub.ready["ftp_user"],
                              stub.ready["ftp_password"]),
                             (f"127.0.0.1:{port}", "gast", "intake", "pw"))
            folders = stub.request("/upload/?mode=getfolders", auth=("gast", "gast"))
            self.assertEqual(folders.text, "<xml><folders></folders></xml>")
        finally:
            stub.stop()
        # options win over the environment; the defaults follow the host
        stub = StubProcess("--guest", "visitor", "--user", "anna:pw", env=env)
        try:
            self.assertEqual((stub.ready["guest"], stub.ready["ftp_user"]), ("visitor", "intake"))
            self.assertEqual(stub.request("/upload/?mode=authorize", auth=("anna", "pw")).text,
                             "<xml><folders></folders></xml>")
        finally:
            stub.stop()
        stub = StubProcess()
        try:
            self.assertEqual((stub.ready["guest"], stub.ready["ftp_user"],
                              stub.ready["ftp_password"]),
                             ("guest", "anonymous@" + stub.host, "uploadftp"))
        finally:
            stub.stop()

    def test_refused_configurations(self):
        for args, env in [([], {"GRABWIRE_SERVICE_HOST": "example.com:8080"}),
                          (["--host", "10.0.0.1"], {}), (["--host", "127.0.0.1:99999"], {}),
                          (["--user", "nopassword"], {}), (["--fault", "bogus"], {})]:
            with self.subTest(args=args, env=env):
                done = subprocess.run([PYTHON, SCRIPT, *args], env=clean_env(**env),
                                      capture_output=True, text=True, timeout=20)
                self.assertEqual(done.returncode, 2, done.stderr)
                self.assertNotIn("READY", done.stdout)

    def test_storage_removed_and_ports_released_at_exit(self):
        for sig in (signal.SIGTERM, signal.SIGINT):
            with self.subTest(sig=sig):
                stub = StubProcess()
                storage, address = stub.storage, stub.service_address
                self.assertTrue(os.path.isdir(storage))
                stub.proc.send_signal(sig)
                self.assertEqual(stub.proc.wait(10), 0)
                stub.stop()
                self.assertFalse(os.path.exists(storage))
                with self.assertRaises(ConnectionRefusedError):
                    socket.create_connection(address, timeout=2).close()

    def test_start_script_exports_and_follows_its_program(self):
        # A stand-in program: the shell that evaluates the script's lines and then waits.
        shell = subprocess.Popen(
            ["bash", "-c", f'eval "$(bash {START} --exit-with $$)" && env && '
                           'echo ENV_DONE && read -r line'],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=clean_env(), text=True)
        try:
            lines = []
            for line in shell.stdout:
                if line.strip() == "ENV_DONE":
                    break
                lines.append(line)
            env = dict(re.findall(r"^(GRABWIRE_\w+)=(.*)$", "".join(lines), re.M))
            self.assertEqual(env["GRABWIRE_SERVICE_GUEST"], "guest")
            self.assertEqual(env["GRABWIRE_SERVICE_FTP_USER"],
                             "anonymous@" + env["GRABWIRE_SERVICE_HOST"])
            self.assertEqual(env["GRABWIRE_SERVICE_FTP_PASSWORD"], "uploadftp")
            self.assertTrue(env["GRABWIRE_STUB_FTP"].startswith("127.0.0.1:"))
            url = f"http://{env['GRABWIRE_SERVICE_HOST']}/upload/?getversion=2"
            with urllib.request.urlopen(url, timeout=10) as resp:
                self.assertTrue(resp.read().startswith(b"<xml"))
            pid = int(env["GRABWIRE_STUB_PID"])
        finally:
            shell.stdin.close()
            shell.wait(10)
            shell.stdout.close()
        # the program ended, so the stand-in ends too
        self.assertTrue(gone(pid), "the stand-in outlived its program")

    def test_start_script_reports_a_failed_start(self):
        done = subprocess.run(["bash", START, "--host", "192.0.2.1"], env=clean_env(),
                              capture_output=True, text=True, timeout=30)
        self.assertEqual(done.returncode, 1)
        self.assertEqual(done.stdout, "")
        self.assertIn("did not start", done.stderr)


if __name__ == "__main__":
    unittest.main()

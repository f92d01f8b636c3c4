"""Configuration values shared with the program, read from the same environment variables."""

import argparse
import os
from dataclasses import dataclass, field

from .faults import FaultError, parse_rule

LOOPBACK = "127.0.0.1"
LOOPBACK_NAMES = {"127.0.0.1", "localhost"}

DEFAULT_GUEST = "guest"
DEFAULT_FTP_PASSWORD = "uploadftp"
DEFAULT_USERS = {"tester": "secret"}
DEFAULT_FOLDERS = {"tester": ["Screenshots", "Work", "Fotos äöü"]}
DEFAULT_FTP_ACCOUNTS = {"ftpuser": "ftppass"}
DEFAULT_SOCIAL_KEYS = {"testerkey": "tester"}
DEFAULT_UPDATE_VERSION = "1.0.0.1"
DEFAULT_UPDATE_SIZE = 262144


class ConfigError(ValueError):
    pass


@dataclass
class Config:
    host_name: str = LOOPBACK          # host part of the service host as the program sees it
    port: int = 0                      # shared HTTP/FTP port of the service host; 0: free port
    ftp_port: int = 0                  # plain FTP port (users' own FTP servers); 0: free port
    foreign_port: int = 0              # HTTP port of "another host" for links; 0: free port
    host_has_port: bool = True
    guest: str = DEFAULT_GUEST
    ftp_user: str = ""                 # empty: "anonymous@" + host, known once the port is bound
    ftp_password: str = DEFAULT_FTP_PASSWORD
    users: dict = field(default_factory=lambda: dict(DEFAULT_USERS))
    folders: dict = field(default_factory=lambda: {k: list(v) for k, v in DEFAULT_FOLDERS.items()})
    ftp_accounts: dict = field(default_factory=lambda: dict(DEFAULT_FTP_ACCOUNTS))
    social_keys: dict = field(default_factory=lambda: dict(DEFAULT_SOCIAL_KEYS))
    update_version: str = DEFAULT_UPDATE_VERSION
    update_size: int = DEFAULT_UPDATE_SIZE
    faults: list = field(default_factory=list)
    ports_file: str = ""
    verbose: bool = False
    exit_with: int = 0                 # stop once this process is gone
    mux_wait: float = 0.5              # how long a silent connection may be HTTP before FTP greets

    @property
    def host(self):
        """The service host as the program is told it: host[:port]."""
        if self.host_has_port:
            return f"{self.host_name}:{self.port}"
        return self.host_name

    def effective_ftp_user(self):
        return self.ftp_user or "anonymous@" + self.host


def split_host(text):
    """Splits "host[:port]"; a missing port gives None."""
    text = text.strip()
    if not text:
        raise ConfigError("empty service host")
    if "/" in text or "@" in text:
        raise ConfigError(f"service host must be host[:port], got {text!r}")
    name, sep, port = text.rpartition(":")
    if not sep:
        return text, None
    if not port.isdigit() or not 0 <= int(port) <= 65535:
        raise ConfigError(f"bad port in service host {text!r}")
    return name, int(port)


def _pair(text, what):
    name, sep, password = text.partition(":")
    if not sep or not name:
        raise ConfigError(f"{what} must be NAME:PASSWORD")
    return name, password


def build_parser():
    p = argparse.ArgumentParser(
        prog="service_stub.py",
        description="Loopback stand-in of the Grabwire sharing service (HTTP and FTP).")
    p.add_argument("--host", help="service host host[:port] (default $GRABWIRE_SERVICE_HOST, "
                                  "else 127.0.0.1 with a free port)")
    p.add_argument("--port", type=int, help="shared HTTP/FTP port of the service host (0: free)")
    p.add_argument("--ftp-port", type=int, default=0,
                   help="plain FTP port for the users' own FTP servers (0: free)")
    p.add_argument("--foreign-port", type=int, default=0,
                   help="HTTP port that stands for another host named in answers (0: free)")
    p.add_argument("--guest", help="guest account name (default $GRABWIRE_SERVICE_GUEST or guest)")
    p.add_argument("--ftp-user", help="FTP intake user (default $GRABWIRE_SERVICE_FTP_USER "
                                      "or anonymous@ + host)")
    p.add_argument("--ftp-password", help="FTP intake password (default "
                                          "$GRABWIRE_SERVICE_FTP_PASSWORD or uploadftp)")
    p.add_argument("--user", action="append", default=[], metavar="NAME:PASSWORD",
                   help="extra service account (repeatable)")
    p.add_argument("--ftp-account", action="append", default=[], metavar="NAME:PASSWORD",
                   help="extra user FTP account (repeatable)")
    p.add_argument("--update-version", default=DEFAULT_UPDATE_VERSION,
                   help="version offered by the update check")
    p.add_argument("--update-size", type=int, default=DEFAULT_UPDATE_SIZE,
                   help="size in bytes of the update file")
    p.add_argument("--fault", action="append", default=[], metavar="KIND[,key=value...]",
                   help="arm a fault at start (repeatable), same keys as /_stub/fault")
    p.add_argument("--ports-file", default="", help="also write the READY line to this file")
    p.add_argument("--mux-wait", type=float, default=0.5,
                   help="seconds a silent connection on the service port waits before FTP greets")
    p.add_argument("--exit-with", type=int, default=0, metavar="PID",
                   help="stop once this process is gone (the program it serves)")
    p.add_argument("--verbose", action="store_true", help="log every request to stderr")
    return p


def from_args(argv=None, environ=None):
    env = os.environ if environ is None else environ
    args = build_parser().parse_args(argv)
    cfg = Config()
    host_text = args.host if args.host is not None else env.get("GRABWIRE_SERVICE_HOST", "")
    if host_text:
        name, port = split_host(host_text)
        if name not in LOOPBACK_NAMES:
            raise ConfigError(f"the stand-in serves loopback only, not {name!r}")
        cfg.host_name = name
        if port is None:
            cfg.host_has_port = False
            cfg.port = 80
        else:
            cfg.port = port
    if args.port is not None:
        cfg.port = args.port
        cfg.host_has_port = True
    cfg.ftp_port = args.ftp_port
    cfg.foreign_port = args.foreign_port
    if not cfg.host_has_port and not args.ftp_port:
        # The program reaches a host without port on the standard FTP port as well.
        cfg.ftp_port = 21
    cfg.guest = args.guest if args.guest is not None else env.get("GRABWIRE_SERVICE_GUEST", "") \
        or DEFAULT_GUEST
    cfg.ftp_user = args.ftp_user if args.ftp_user is not None else \
        env.get("GRABWIRE_SERVICE_FTP_USER", "")
    cfg.ftp_password = args.ftp_password if args.ftp_password is not None else \
        env.get("GRABWIRE_SERVICE_FTP_PASSWORD", "") or DEFAULT_FTP_PASSWORD
    for text in args.user:
        name, password = _pair(text, "--user")
        cfg.users[name] = password
    for text in args.ftp_account:
        name, password = _pair(text, "--ftp-account")
        cfg.ftp_accounts[name] = password
    if cfg.guest in cfg.users:
        raise ConfigError(f"guest name {cfg.guest!r} is also a user account")
    cfg.update_version = args.update_version
    if args.update_size < 0:
        raise ConfigError("--update-size must not be negative")
    cfg.update_size = args.update_size
    for rule in args.fault:
        try:
            parse_rule(rule)
        except FaultError as exc:
            raise ConfigError(f"--fault {rule!r}: {exc}") from None
    cfg.faults = list(args.fault)
    cfg.exit_with = args.exit_with
    cfg.ports_file = args.ports_file
    cfg.verbose = args.verbose
    cfg.mux_wait = args.mux_wait
    return cfg

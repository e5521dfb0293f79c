"""The real servers and the line that the golden set's station publishes to. Each has start(), stop() and received(): all bytes that
came so far. A server keeps its port, so that it can go away and come back."""

import os
import pathlib
import pty
import shutil
import socket
import subprocess
import threading
import time
import tty
import urllib.request

PATH = os.environ["PATH"] + ":/usr/sbin"


class Wrong(Exception):
    """What is not as it should be, in one line."""


def free_port(above=0):
    while True:
        with socket.socket() as probe:
            try:
                probe.bind(("127.0.0.1", above))
                return probe.getsockname()[1]
            except OSError:
                above += 1


def until(seconds, what, condition):
    """Asks again and again; what is waited for tells nobody when it is there."""
    deadline = time.monotonic() + seconds
    while True:
        found = condition()
        if found:
            return found
        if time.monotonic() > deadline:
            raise Wrong(f"not within {seconds} s: {what}")
        time.sleep(0.05)


def connects(port):
    try:
        socket.create_connection(("127.0.0.1", port), 1).close()
        return True
    except OSError:
        return False


def bytes_of(path):
    return path.read_bytes() if path.exists() else b""


class Server:
    """A program that serves on a port."""

    def __init__(self, folder):
        self.folder = folder / type(self).__name__
        self.folder.mkdir()
        self.folder.chmod(0o777)  # some leave root's rights
        self.port = free_port()
        self.process = None

    def start(self):
        self.process = subprocess.Popen(self.command(), env={**os.environ, "PATH": PATH}, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        until(20, f"{type(self).__name__} serves", lambda: connects(self.port))

    def stop(self):
        if self.process:
            self.process.terminate()
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.process = None


class Ftp(Server):
    def command(self):
        site = self.folder / "site"
        (site / "www").mkdir(parents=True, exist_ok=True)
        (site / "www").chmod(0o777)
        (self.folder / "empty").mkdir(exist_ok=True)
        lines = ["listen=YES", "listen_address=127.0.0.1", "background=NO", f"listen_port={self.port}", "anonymous_enable=YES",
                 "no_anon_password=YES", "write_enable=YES", "anon_upload_enable=YES", "anon_mkdir_write_enable=YES",
                 "anon_other_write_enable=YES", "anon_world_readable_only=NO", "anon_umask=022", "connect_from_port_20=NO",
                 "seccomp_sandbox=NO", "pasv_address=127.0.0.1", f"anon_root={site}", f"secure_chroot_dir={self.folder}/empty"]
        if os.geteuid() != 0:
            lines.append("run_as_launching_user=YES")
        (self.folder / "vsftpd.conf").write_text("\n".join(lines) + "\n")
        return ["vsftpd", self.folder / "vsftpd.conf"]

    def received(self):
        return bytes_of(self.folder / "site/www/now.html")


class Http(Server):
    def command(self):
        user = "user root root;" if os.geteuid() == 0 else ""
        places = "".join(f"{kind}_temp_path {kind}; " for kind in ("client_body", "proxy", "fastcgi", "uwsgi", "scgi"))
        (self.folder / "nginx.conf").write_text(
            f"{user} daemon off; worker_processes 1; pid nginx.pid; error_log error.log; events {{}}\n"
            "http { log_format arrived escape=none '$request'; access_log requests.log arrived;\n"
            f" {places}\n server {{ listen 127.0.0.1:{self.port}; location / {{ return 204; }} }} }}\n")
        return ["nginx", "-p", self.folder, "-e", self.folder / "error.log", "-c", self.folder / "nginx.conf"]

    def received(self):
        return bytes_of(self.folder / "requests.log")


class Stream(Server):
    """An Icecast with a source of silence."""

    source = None

    def command(self):
        (self.folder / "log").mkdir(exist_ok=True)
        (self.folder / "log").chmod(0o777)
        owner = "<changeowner><user>nobody</user><group>nogroup</group></changeowner>" if os.geteuid() == 0 else ""
        (self.folder / "icecast.xml").write_text(
            "<icecast><hostname>localhost</hostname><limits><clients>20</clients><sources>2</sources></limits>"
            "<authentication><source-password>golden</source-password><admin-user>admin</admin-user>"
            "<admin-password>golden</admin-password></authentication>"
            f"<listen-socket><port>{self.port}</port><bind-address>127.0.0.1</bind-address></listen-socket>"
            '<mount type="normal"><mount-name>/golden.mp3</mount-name><charset>UTF-8</charset></mount><fileserve>1</fileserve>'
            f"<paths><basedir>/usr/share/icecast2</basedir><logdir>{self.folder}/log</logdir>"
            "<webroot>/usr/share/icecast2/web</webroot><adminroot>/usr/share/icecast2/admin</adminroot></paths>"
            "<logging><accesslog>access.log</accesslog><errorlog>error.log</errorlog><loglevel>3</loglevel></logging>"
            f"<security><chroot>0</chroot>{owner}</security></icecast>")
        return ["icecast2", "-c", self.folder / "icecast.xml"]

    def start(self):
        super().start()
        self.source = socket.create_connection(("127.0.0.1", self.port))
        self.source.sendall(b"SOURCE /golden.mp3 HTTP/1.0\r\nAuthorization: Basic c291cmNlOmdvbGRlbg==\r\n"
                            b"Content-Type: audio/mpeg\r\n\r\n")
        threading.Thread(target=self.play_silence, args=[self.source], daemon=True).start()
        until(10, "the stream has a source", lambda: b"golden.mp3" in self.status())

    @staticmethod
    def play_silence(source):
        frame = b"\377\373\220\144" + bytes(413)
        try:
            while True:
                source.sendall(frame)
                time.sleep(0.05)
        except OSError:
            pass  # the server has gone

    def stop(self):
        super().stop()
        if self.source:
            self.source.close()
        self.source = None

    def status(self):
        try:
            with urllib.request.urlopen(f"http://127.0.0.1:{self.port}/status-json.xsl", timeout=2) as page:
                return page.read()
        except OSError:
            return b""

    def received(self):
        """The title as a listener has it, from the server's own status page."""
        _, _, behind = self.status().partition(b'"title":"')
        return behind.partition(b'","')[0]


class Dab(Server):
    def __init__(self, folder, program):
        super().__init__(folder)
        self.program = program

    def command(self):
        (self.folder / "labels.ini").write_text(f"[Golden]\nPassword=golden\nFileName={self.folder}/label.txt\n")
        return [self.program, "--config", self.folder / "labels.ini", "--port", str(self.port)]

    def received(self):
        return bytes_of(self.folder / "label.txt")


class Serial:
    """A pseudo-terminal, whose far end is read all the time."""

    def __init__(self):
        self.far, near = pty.openpty()
        tty.setraw(near)
        self.device = os.ttyname(near)
        self.near = near  # kept open: a line outlives who writes to it
        self.bytes = b""
        threading.Thread(target=self.read, daemon=True).start()

    def read(self):
        while True:
            try:
                self.bytes += os.read(self.far, 4096)
            except OSError:
                return

    def start(self):
        pass

    def stop(self):
        pass

    def received(self):
        return self.bytes


class Page:
    """A file that the station publishes."""

    def __init__(self, path):
        self.path = path

    def start(self):
        pass

    def stop(self):
        pass

    def received(self):
        return bytes_of(self.path)


def missing():
    return [name for name in ("vsftpd", "nginx", "icecast2") if not shutil.which(name, path=PATH)]


def folder_of(path):
    return pathlib.Path(path).resolve()

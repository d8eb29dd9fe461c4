"""FTP server with scripted behaviour for the transfer tests (run with /usr/bin/python3).

  scripted_ftp_server.py MODE ROOT PORT_FILE LOG

MODE "stall": accepts connections and never greets, as a hung server does.
MODE "script": user "ana" / password "senha" logs in, but only after ACCT "conta-9"; every SITE
command and account is written to LOG, one line each, and answered 200; a CWD to "/mente" is
accepted but PWD then reports "/outro"; a RETR of a name ending in "corta.bin" sends 64 KiB
and then breaks the data connection, one of a name holding "pausa" stops for a second after
64 KiB and then sends the rest; a RETR of a name holding "recusado" is refused with 550;
a STOR of a name holding "truncado" keeps only the first half of what arrived and still answers
226, as a server that lost the end of a data connection; SIZE of a name holding "semtamanho" is
answered 502, as on servers without the command.
Names are served exactly as they stand on disk, blanks at their ends included."""

import logging
import os
import sys
import time

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FileProducer, FTPHandler
from pyftpdlib.servers import FTPServer


class StallHandler(FTPHandler):
    def handle(self):
        pass  # no greeting, ever


class CutFile:
    """A file whose reads stop at 64 KiB and call on_cut there: raising breaks the data
    connection mid-transfer; returning lets the rest follow, as after a server that fell behind.
    """

    def __init__(self, real, on_cut):
        self.real = real
        self.name = real.name
        self.sent = 0
        self.on_cut = on_cut
        self.cut_done = False

    def read(self, size):
        if self.sent >= 65536 and not self.cut_done:
            self.on_cut()
            self.cut_done = True
        data = self.real.read(size if self.cut_done else min(size, 65536 - self.sent))
        self.sent += len(data)
        return data

    def seek(self, offset, whence=0):
        return self.real.seek(offset, whence)

    def close(self):
        self.real.close()

    @property
    def closed(self):
        return self.real.closed


def breaks():
    raise OSError("conexão de dados interrompida")


def pauses():
    time.sleep(1.0)  # the whole server waits: the client sees a silent data connection


class ScriptHandler(FTPHandler):
    log_file = ""
    proto_cmds = dict(FTPHandler.proto_cmds)
    proto_cmds["ACCT"] = dict(perm=None, auth=False, arg=True, help="ACCT account")
    pending = None
    lying = False

    def record(self, text):
        with open(self.log_file, "a", encoding="utf-8") as out:
            out.write(text + "\n")

    def pre_process_command(self, line, cmd, arg):
        if cmd == "SITE" and arg:
            self.record("SITE " + arg)
            self.respond("200 SITE aceito.")
            return
        return super().pre_process_command(line, cmd, arg)

    def ftp_PASS(self, line):
        if self.authenticated:
            return super().ftp_PASS(line)
        self.pending = line
        self.respond("332 Need account for login.")

    def ftp_ACCT(self, line):
        self.record("ACCT " + line)
        if self.pending is None or line != "conta-9":
            self.respond("530 Conta recusada.")
            return
        password, self.pending = self.pending, None
        FTPHandler.ftp_PASS(self, password)

    def ftp_RETR(self, file):
        if "recusado" in os.path.basename(file):
            self.respond("550 Arquivo recusado pelo servidor.")
            return None
        if file.endswith("corta.bin"):
            on_cut = breaks
        elif "pausa" in os.path.basename(file):
            on_cut = pauses
        else:
            return super().ftp_RETR(file)
        self.use_sendfile = False
        real = self.run_as_current_user(self.fs.open, file, "rb")
        cut = CutFile(real, on_cut)
        self.push_dtp_data(FileProducer(cut, self._current_type), isproducer=True,
                           file=cut, cmd="RETR")
        return file

    def on_file_received(self, file):
        # Runs before the next command is read, so the client's check already sees the cut.
        if "truncado" in os.path.basename(file):
            os.truncate(file, os.path.getsize(file) // 2)

    def ftp_SIZE(self, path):
        if "semtamanho" in os.path.basename(path):
            self.respond("502 Command not implemented.")
            return
        return super().ftp_SIZE(path)

    def ftp_CWD(self, path):
        self.lying = self.fs.fs2ftp(path) == "/mente"
        return super().ftp_CWD(path)

    def ftp_PWD(self, line):
        if self.lying:
            self.respond('257 "/outro" is the current directory.')
            return
        return super().ftp_PWD(line)


def main():
    mode, root, port_file, log = sys.argv[1:5]
    logging.basicConfig(filename=log + ".server", level=logging.INFO)
    authorizer = DummyAuthorizer()
    authorizer.add_user("ana", "senha", root, perm="elradfmwMT")
    handler = StallHandler if mode == "stall" else ScriptHandler
    handler.authorizer = authorizer
    handler.log_file = log
    handler.passive_ports = None
    os.makedirs(os.path.join(root, "mente"), exist_ok=True)
    server = FTPServer(("127.0.0.1", 0), handler)
    port = server.socket.getsockname()[1]
    with open(port_file + ".tmp", "w", encoding="ascii") as out:
        out.write(str(port))
    os.rename(port_file + ".tmp", port_file)
    server.serve_forever()


if __name__ == "__main__":
    main()

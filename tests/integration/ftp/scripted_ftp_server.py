"""FTP server with scripted behaviour for the transfer tests (run with /usr/bin/python3).

  scripted_ftp_server.py MODE ROOT PORT_FILE LOG [FAULT_FILE]

MODE "stall": accepts connections and never greets, as a hung server does.
MODE "fault": user "ana" / password "senha" logs in (no account); each new connection reads
FAULT_FILE, "STEP FAULT" or nothing, and misbehaves at that step of its conversation. STEP is
connect (the greeting), auth (PASS), open (RETR, STOR), read (the data of a RETR), write (the
data of a STOR), close (the 226 after a transfer), digest (XSHA256, which this server announces),
rename (RNTO) or delete (DELE); FAULT is "cut" (both connections closed, as by a server that
died), "stall" (silence for STALL_SECONDS, then the cut) or "lie" (a wrong answer: a greeting
that is no FTP, 530, 550, half the data with 226, a stored file halved with 226, 451 in place of
226, a digest of another content, 550). Connections are served on
threads of their own, so a stalled one holds back no other.
MODE "script": user "ana" / password "senha" logs in, but only after ACCT "conta-9"; every SITE
command and account is written to LOG, one line each, and answered 200; a CWD to "/mente" is
accepted but PWD then reports "/outro"; a RETR of a name ending in "corta.bin" sends 64 KiB
and then breaks the data connection, one of a name holding "pausa" stops for a second after
64 KiB and then sends the rest; a RETR of a name holding "recusado" is refused with 550;
a STOR of a name holding "truncado" keeps only the first half of what arrived and still answers
226, as a server that lost the end of a data connection; SIZE of a name holding "semtamanho" is
answered 502, as on servers without the command.
Names are served exactly as they stand on disk, blanks at their ends included."""

import hashlib
import logging
import os
import sys
import time

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import DTPHandler, FileProducer, FTPHandler
from pyftpdlib.servers import FTPServer, ThreadedFTPServer

# Longer than any time-out the fault tests set, short enough to leave no thread for long.
STALL_SECONDS = 12.0
# Where a fault inside a transfer strikes.
CUT_AT = 65536


class StallHandler(FTPHandler):
    def handle(self):
        pass  # no greeting, ever


class FileProxy:
    """Stands for an open file towards pyftpdlib; subclasses change what read gives."""

    def __init__(self, real):
        self.real = real
        self.name = real.name

    def seek(self, offset, whence=0):
        return self.real.seek(offset, whence)

    def close(self):
        self.real.close()

    @property
    def closed(self):
        return self.real.closed


class CutFile(FileProxy):
    """A file whose reads stop at 64 KiB and call on_cut there: raising breaks the data
    connection mid-transfer; returning lets the rest follow, as after a server that fell behind.
    """

    def __init__(self, real, on_cut):
        super().__init__(real)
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


class ShortFile(FileProxy):
    """A file that ends at half its size: the transfer completes, short."""

    def __init__(self, real):
        super().__init__(real)
        self.left = os.fstat(real.fileno()).st_size // 2

    def read(self, size):
        data = self.real.read(min(size, self.left))
        self.left -= len(data)
        return data


class FaultDTPHandler(DTPHandler):
    """The data connection of an upload, cut or stalled once CUT_AT bytes arrived."""

    def handle_read(self):
        fault = self.cmd_channel.fault
        if fault[0] == "write" and fault[1] != "lie" and self.tot_bytes_received >= CUT_AT:
            self.cmd_channel.die(fault[1] == "stall")
            return
        super().handle_read()

    handle_read_event = handle_read


class FaultHandler(FTPHandler):
    fault_file = ""
    fault = ("", "")
    dtp_handler = FaultDTPHandler
    proto_cmds = dict(FTPHandler.proto_cmds)
    proto_cmds["XSHA256"] = dict(perm="r", auth=True, arg=True, help="XSHA256 file-name")

    def at(self, step):
        return self.fault[0] == step

    def die(self, stall=False):
        if stall:
            time.sleep(STALL_SECONDS)
        if self.data_channel is not None:
            self.data_channel.close()
        self.close()

    def strike(self, step, lie):
        """Misbehaves when STEP is the faulty one: True when the command was dealt with."""
        if not self.at(step):
            return False
        if self.fault[1] == "lie":
            self.respond(lie)
        else:
            self.die(self.fault[1] == "stall")
        return True

    def handle(self):
        try:
            with open(self.fault_file, encoding="ascii") as source:
                words = source.read().split()
        except OSError:
            words = []
        self.fault = tuple(words) if len(words) == 2 else ("", "")
        if self.at("connect"):
            # The greeting is sent by the thread that accepts every connection: a stall there
            # is silence and a close later, never a wait.
            if self.fault[1] == "lie":
                self.push("SSH-2.0-nada-de-ftp\r\n")
                self.close_when_done()
            elif self.fault[1] == "stall":
                self.ioloop.call_later(STALL_SECONDS, self.close)
            else:
                self.close()
            return
        super().handle()

    def ftp_PASS(self, line):
        if not self.strike("auth", "530 Login incorrect."):
            super().ftp_PASS(line)

    def ftp_RETR(self, file):
        if self.strike("open", "550 Arquivo indisponível."):
            return None
        if not self.at("read"):
            return super().ftp_RETR(file)
        self.use_sendfile = False
        real = self.run_as_current_user(self.fs.open, file, "rb")
        if self.fault[1] == "lie":
            served = ShortFile(real)
        else:
            stall = self.fault[1] == "stall"
            served = CutFile(real, lambda: self.die(stall))
        self.push_dtp_data(FileProducer(served, self._current_type), isproducer=True,
                           file=served, cmd="RETR")
        return file

    def ftp_STOR(self, file, mode="w"):
        if self.strike("open", "550 Gravação recusada."):
            return None
        return super().ftp_STOR(file, mode)

    def on_file_received(self, file):
        if self.at("write") and self.fault[1] == "lie":
            os.truncate(file, os.path.getsize(file) // 2)

    def ftp_XSHA256(self, path):
        if self.strike("digest", "250 " + "0" * 64):
            return
        with open(path, "rb") as stored:
            self.respond("250 " + hashlib.sha256(stored.read()).hexdigest())

    def respond(self, resp, logfun=logging.debug):
        if resp.startswith("211 End"):
            self.push(" XSHA256\r\n")
        if resp.startswith("226 ") and self.at("close"):
            if self.fault[1] == "lie":
                resp = "451 Erro local ao concluir a transferência."
            else:
                self.die(self.fault[1] == "stall")
                return
        super().respond(resp, logfun)

    def ftp_RNTO(self, path):
        if not self.strike("rename", "550 Renomeação recusada."):
            super().ftp_RNTO(path)

    def ftp_DELE(self, path):
        if not self.strike("delete", "550 Exclusão recusada."):
            super().ftp_DELE(path)


def main():
    mode, root, port_file, log = sys.argv[1:5]
    logging.basicConfig(filename=log + ".server", level=logging.INFO)
    authorizer = DummyAuthorizer()
    authorizer.add_user("ana", "senha", root, perm="elradfmwMT")
    handlers = {"stall": StallHandler, "script": ScriptHandler, "fault": FaultHandler}
    handler = handlers[mode]
    handler.authorizer = authorizer
    handler.log_file = log
    handler.passive_ports = None
    if mode == "fault":
        handler.fault_file = sys.argv[5]
        server = ThreadedFTPServer(("127.0.0.1", 0), handler)
    else:
        os.makedirs(os.path.join(root, "mente"), exist_ok=True)
        server = FTPServer(("127.0.0.1", 0), handler)
    port = server.socket.getsockname()[1]
    with open(port_file + ".tmp", "w", encoding="ascii") as out:
        out.write(str(port))
    os.rename(port_file + ".tmp", port_file)
    server.serve_forever()


if __name__ == "__main__":
    main()

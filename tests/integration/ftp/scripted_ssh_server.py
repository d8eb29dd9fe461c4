"""SSH server offering only keyboard-interactive logins, for the SFTP tests (run with
/usr/bin/python3).

  scripted_ssh_server.py PORT ROOT HOST_KEY USER ANSWER LOG [FAULT_FILE]

Listens on 127.0.0.1:PORT with the ECDSA key HOST_KEY. USER logs in by answering the single
prompt "Password: " with ANSWER; any other answer is refused. The SFTP subsystem serves ROOT as
"/". LOG receives the server's own diagnostics, never an answer.

With FAULT_FILE, each new connection reads it, "STEP FAULT" or nothing, and misbehaves at that
step: connect (the SSH banner), auth (the answer to the prompt), open, read (past CUT_AT
bytes), write (past CUT_AT bytes), close (of a file written), rename or delete (remove). FAULT
is "cut" (the connection shut, as by a server process killed), "stall" (silence for
STALL_SECONDS, then the cut) or "lie" (a banner that is no SSH, a refused login, a refusal,
an early end of file, a failed write, a failed close)."""

import logging
import os
import socket
import sys
import threading

import time

import paramiko
from paramiko.sftp import CMD_CLOSE, SFTP_FAILURE, SFTP_OK, SFTP_PERMISSION_DENIED

STALL_SECONDS = 12.0
CUT_AT = 65536


class Fault:
    """The fault of one connection and the means to act it out on its socket."""

    def __init__(self, connection, words):
        self.connection = connection
        self.step, self.kind = words if len(words) == 2 else ("", "")

    def strike(self, step):
        """Acts out the fault when STEP is the faulty one: a cut or a stall (which returns only
        after its cut) shuts the connection first. True when it struck; the caller then answers
        with its failure, which after a cut never leaves, so nothing is done either way."""
        if self.step != step:
            return False
        if self.kind == "stall":
            time.sleep(STALL_SECONDS)
        if self.kind != "lie":
            try:
                self.connection.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
        return True

    @staticmethod
    def read(path):
        try:
            with open(path, encoding="ascii") as source:
                return source.read().split()
        except (OSError, TypeError):
            return []


class LoginServer(paramiko.ServerInterface):
    def __init__(self, user, answer, fault):
        self.user = user
        self.answer = answer
        self.fault = fault

    def get_allowed_auths(self, username):
        return "keyboard-interactive"

    def check_auth_interactive(self, username, submethods):
        if username != self.user:
            return paramiko.AUTH_FAILED
        return paramiko.InteractiveQuery("", "", ("Password: ", False))

    def check_auth_interactive_response(self, responses):
        if self.fault.strike("auth"):
            return paramiko.AUTH_FAILED
        if len(responses) == 1 and responses[0] == self.answer:
            return paramiko.AUTH_SUCCESSFUL
        return paramiko.AUTH_FAILED

    def check_channel_request(self, kind, chanid):
        if kind == "session":
            return paramiko.OPEN_SUCCEEDED
        return paramiko.OPEN_FAILED_ADMINISTRATIVELY_PROHIBITED


class FileHandle(paramiko.SFTPHandle):
    fault = None

    def read(self, offset, length):
        if offset >= CUT_AT and self.fault.strike("read"):
            return b""
        return super().read(offset, length)

    def write(self, offset, data):
        if offset >= CUT_AT and self.fault.strike("write"):
            return SFTP_FAILURE
        return super().write(offset, data)

    def stat(self):
        try:
            return paramiko.SFTPAttributes.from_stat(os.fstat(self.readfile.fileno()))
        except OSError as error:
            return paramiko.SFTPServer.convert_errno(error.errno)


def guarded(action):
    """Runs ACTION, turning an OSError into the SFTP status the client expects."""
    try:
        return action()
    except OSError as error:
        return paramiko.SFTPServer.convert_errno(error.errno)


class FolderServer(paramiko.SFTPServerInterface):
    """The client's "/" is ROOT; ".." never climbs above it."""

    root = ""

    def __init__(self, server, *largs, **kwargs):
        super().__init__(server, *largs, **kwargs)
        self.fault = server.fault

    def local(self, path):
        return os.path.join(self.root, self.canonicalize(path).lstrip("/"))

    def list_folder(self, path):
        def listing():
            folder = self.local(path)
            out = []
            for name in os.listdir(folder):
                attrs = paramiko.SFTPAttributes.from_stat(os.lstat(os.path.join(folder, name)))
                attrs.filename = name
                out.append(attrs)
            return out

        return guarded(listing)

    def stat(self, path):
        return guarded(lambda: paramiko.SFTPAttributes.from_stat(os.stat(self.local(path))))

    def lstat(self, path):
        return guarded(lambda: paramiko.SFTPAttributes.from_stat(os.lstat(self.local(path))))

    def open(self, path, flags, attr):
        if self.fault.strike("open"):
            return SFTP_PERMISSION_DENIED

        def opening():
            fd = os.open(self.local(path), flags, 0o644)
            mode = "rb"
            if flags & os.O_WRONLY:
                mode = "ab" if flags & os.O_APPEND else "wb"
            elif flags & os.O_RDWR:
                mode = "a+b" if flags & os.O_APPEND else "r+b"
            handle = FileHandle(flags)
            handle.fault = self.fault
            handle.filename = self.local(path)
            handle.readfile = handle.writefile = os.fdopen(fd, mode)
            return handle

        return guarded(opening)

    def remove(self, path):
        if self.fault.strike("delete"):
            return SFTP_PERMISSION_DENIED
        return guarded(lambda: os.remove(self.local(path)) or SFTP_OK)

    def rename(self, oldpath, newpath):
        if self.fault.strike("rename"):
            return SFTP_PERMISSION_DENIED
        return guarded(lambda: os.rename(self.local(oldpath), self.local(newpath)) or SFTP_OK)

    def posix_rename(self, oldpath, newpath):
        return self.rename(oldpath, newpath)

    def mkdir(self, path, attr):
        return guarded(lambda: os.mkdir(self.local(path)) or SFTP_OK)

    def rmdir(self, path):
        return guarded(lambda: os.rmdir(self.local(path)) or SFTP_OK)


class FaultSFTPServer(paramiko.SFTPServer):
    """Answers the close of a written file with a failure when that is the lie."""

    def _process(self, t, request_number, msg):
        if t == CMD_CLOSE and self.server.fault.step == "close":
            handle = msg.get_binary()
            opened = self.file_table.get(handle)
            if opened is not None and opened.writefile.mode != "rb":
                self.server.fault.strike("close")
                opened.close()
                del self.file_table[handle]
                self._send_status(request_number, SFTP_FAILURE, "Falha ao fechar")
                return
            msg.rewind()
            msg.get_int()  # the request number, read again below
        return super()._process(t, request_number, msg)


def serve(connection, host_key, user, answer, fault_file):
    fault = Fault(connection, Fault.read(fault_file))
    if fault.strike("connect"):
        if fault.kind == "lie":
            connection.sendall(b"HTTP/1.1 400 nada de SSH\r\n\r\n")
        connection.close()
        return
    transport = paramiko.Transport(connection)
    transport.add_server_key(host_key)
    transport.set_subsystem_handler("sftp", FaultSFTPServer, FolderServer)
    try:
        transport.start_server(server=LoginServer(user, answer, fault))
    except (paramiko.SSHException, EOFError) as error:
        # The fixture's readiness probe connects and leaves without a word.
        logging.info("conexão encerrada antes do login: %s", error)


def main():
    port, root, key_file, user, answer, log = sys.argv[1:7]
    fault_file = sys.argv[7] if len(sys.argv) > 7 else None
    logging.basicConfig(filename=log, level=logging.INFO)
    FolderServer.root = root
    host_key = paramiko.ECDSAKey.from_private_key_file(key_file)
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", int(port)))
    listener.listen(8)
    while True:
        connection, _ = listener.accept()
        threading.Thread(target=serve, args=(connection, host_key, user, answer, fault_file),
                         daemon=True).start()


if __name__ == "__main__":
    main()

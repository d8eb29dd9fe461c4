"""SSH server offering only keyboard-interactive logins, for the SFTP tests (run with
/usr/bin/python3).

  scripted_ssh_server.py PORT ROOT HOST_KEY USER ANSWER LOG

Listens on 127.0.0.1:PORT with the ECDSA key HOST_KEY. USER logs in by answering the single
prompt "Password: " with ANSWER; any other answer is refused. The SFTP subsystem serves ROOT as
"/". LOG receives the server's own diagnostics, never an answer."""

import logging
import os
import socket
import sys
import threading

import paramiko
from paramiko.sftp import SFTP_OK


class LoginServer(paramiko.ServerInterface):
    def __init__(self, user, answer):
        self.user = user
        self.answer = answer

    def get_allowed_auths(self, username):
        return "keyboard-interactive"

    def check_auth_interactive(self, username, submethods):
        if username != self.user:
            return paramiko.AUTH_FAILED
        return paramiko.InteractiveQuery("", "", ("Password: ", False))

    def check_auth_interactive_response(self, responses):
        if len(responses) == 1 and responses[0] == self.answer:
            return paramiko.AUTH_SUCCESSFUL
        return paramiko.AUTH_FAILED

    def check_channel_request(self, kind, chanid):
        if kind == "session":
            return paramiko.OPEN_SUCCEEDED
        return paramiko.OPEN_FAILED_ADMINISTRATIVELY_PROHIBITED


class FileHandle(paramiko.SFTPHandle):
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
        def opening():
            fd = os.open(self.local(path), flags, 0o644)
            mode = "rb"
            if flags & os.O_WRONLY:
                mode = "ab" if flags & os.O_APPEND else "wb"
            elif flags & os.O_RDWR:
                mode = "a+b" if flags & os.O_APPEND else "r+b"
            handle = FileHandle(flags)
            handle.filename = self.local(path)
            handle.readfile = handle.writefile = os.fdopen(fd, mode)
            return handle

        return guarded(opening)

    def remove(self, path):
        return guarded(lambda: os.remove(self.local(path)) or SFTP_OK)

    def rename(self, oldpath, newpath):
        return guarded(lambda: os.rename(self.local(oldpath), self.local(newpath)) or SFTP_OK)

    def posix_rename(self, oldpath, newpath):
        return self.rename(oldpath, newpath)

    def mkdir(self, path, attr):
        return guarded(lambda: os.mkdir(self.local(path)) or SFTP_OK)

    def rmdir(self, path):
        return guarded(lambda: os.rmdir(self.local(path)) or SFTP_OK)


def serve(connection, host_key, user, answer):
    transport = paramiko.Transport(connection)
    transport.add_server_key(host_key)
    transport.set_subsystem_handler("sftp", paramiko.SFTPServer, FolderServer)
    try:
        transport.start_server(server=LoginServer(user, answer))
    except (paramiko.SSHException, EOFError) as error:
        # The fixture's readiness probe connects and leaves without a word.
        logging.info("conexão encerrada antes do login: %s", error)


def main():
    port, root, key_file, user, answer, log = sys.argv[1:7]
    logging.basicConfig(filename=log, level=logging.INFO)
    FolderServer.root = root
    host_key = paramiko.ECDSAKey.from_private_key_file(key_file)
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", int(port)))
    listener.listen(8)
    while True:
        connection, _ = listener.accept()
        threading.Thread(target=serve, args=(connection, host_key, user, answer),
                         daemon=True).start()


if __name__ == "__main__":
    main()

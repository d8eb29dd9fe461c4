"""A loopback SMTP server for the mail tests (aiosmtpd, run with Debian's /usr/bin/python3).

Usage: smtp_server.py PORT_FILE STORE_FOLDER

Listens on 127.0.0.1 on a free port and writes that port to PORT_FILE. Every message it accepts
becomes a folder STORE_FOLDER/NNNN/ holding:
  envelope.txt    "MAIL FROM:<...>" then one "RCPT TO:<...>" line per recipient
  message.eml     the message as received
  headers.txt     one "Name: value" line per header, encoded words decoded
  body.txt        the text part, decoded
  attachments/    each attached file under its name, decoded
The folder appears by a rename once complete. Refusals for the tests: a recipient whose local
part starts with "recusa" gets 550 at RCPT; a sender starting with "recusa-dados" gets 554 after
DATA.
"""

import asyncio
import email
import email.policy
import os
import sys

from aiosmtpd.smtp import SMTP


class Store:
    def __init__(self, folder):
        self.folder = folder
        self.count = 0

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.lower().startswith("recusa"):
            return "550 destinatario recusado"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        if envelope.mail_from.lower().startswith("recusa-dados"):
            return "554 mensagem recusada"
        self.count += 1
        final = os.path.join(self.folder, "%04d" % self.count)
        work = final + ".tmp"
        os.makedirs(os.path.join(work, "attachments"))
        raw = envelope.original_content or envelope.content
        with open(os.path.join(work, "envelope.txt"), "w") as f:
            f.write("MAIL FROM:<%s>\n" % envelope.mail_from)
            for rcpt in envelope.rcpt_tos:
                f.write("RCPT TO:<%s>\n" % rcpt)
        with open(os.path.join(work, "message.eml"), "wb") as f:
            f.write(raw)
        message = email.message_from_bytes(raw, policy=email.policy.default)
        with open(os.path.join(work, "headers.txt"), "w", encoding="utf-8") as f:
            for name, value in message.items():
                f.write("%s: %s\n" % (name, str(value)))
        body = message.get_body(preferencelist=("plain",))
        with open(os.path.join(work, "body.txt"), "w", encoding="utf-8", newline="") as f:
            f.write(body.get_content() if body is not None else "")
        for part in message.iter_attachments():
            name = os.path.basename(part.get_filename() or "sem-nome")
            with open(os.path.join(work, "attachments", name), "wb") as f:
                f.write(part.get_payload(decode=True))
        os.rename(work, final)
        return "250 OK"


async def main(port_file, folder):
    os.makedirs(folder, exist_ok=True)
    store = Store(folder)
    loop = asyncio.get_running_loop()
    server = await loop.create_server(lambda: SMTP(store), "127.0.0.1", 0)
    port = server.sockets[0].getsockname()[1]
    with open(port_file + ".tmp", "w") as f:
        f.write(str(port))
    os.rename(port_file + ".tmp", port_file)
    await server.serve_forever()


if __name__ == "__main__":
    asyncio.run(main(sys.argv[1], sys.argv[2]))

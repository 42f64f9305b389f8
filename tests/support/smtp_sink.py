#!/usr/bin/python3
# A local SMTP server for tests (Debian's python3-aiosmtpd): it listens on a free loopback
# port, writes that port into <folder>/port once it accepts connections, and stores every
# message it receives as <folder>/mail-NNN/:
#   envelope-from, envelope-to (one recipient a line), login (the user that logged in, if any),
#   raw (the message as received), subject (decoded, Windows-1252), body (the first text part,
#   transfer encoding undone) and attachments/<file name> (each attachment, decoded).
# It ends when <folder>/stop appears or the process that started it is gone.
#
#   smtp_sink.py FOLDER MODE [CERT KEY [LOGIN PASSWORD]]
# MODE: "starttls" (STARTTLS offered and required before MAIL), "tls" (TLS from the first byte)
# "plain" (no TLS offered at all), "silent" (takes every connection and never answers) or
# "refusing" (as "starttls", then refuses every recipient with 550).
import asyncio
import email
import email.header
import email.policy
import os
import ssl
import sys

from aiosmtpd.smtp import SMTP, AuthResult


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


class Sink:
    def __init__(self, folder, refusing=False):
        self.folder = folder
        self.count = 0
        self.refusing = refusing

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if self.refusing:
            return "550 5.7.1 Relaying denied"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        final = os.path.join(self.folder, "mail-%03d" % self.count)
        work = final + ".part"
        os.makedirs(os.path.join(work, "attachments"))
        write(os.path.join(work, "envelope-from"), (envelope.mail_from or "").encode())
        write(os.path.join(work, "envelope-to"), "\n".join(envelope.rcpt_tos).encode())
        if session.authenticated and session.auth_data is not None:
            write(os.path.join(work, "login"), str(session.auth_data.login, "utf-8").encode())
        raw = envelope.original_content
        write(os.path.join(work, "raw"), raw)
        message = email.message_from_bytes(raw, policy=email.policy.compat32)
        subject = str(email.header.make_header(email.header.decode_header(message.get("Subject", ""))))
        write(os.path.join(work, "subject"), subject.encode("cp1252"))
        body_written = False
        for part in message.walk():
            if part.is_multipart():
                continue
            name = part.get_filename()
            if name:
                name = str(email.header.make_header(email.header.decode_header(name)))
                write(os.path.join(work, "attachments", os.path.basename(name)),
                      part.get_payload(decode=True))
            elif not body_written and part.get_content_maintype() == "text":
                write(os.path.join(work, "body"), part.get_payload(decode=True))
                body_written = True
        os.rename(work, final)
        return "250 Message accepted for delivery"


def authenticator_for(login, password):
    def authenticate(server, session, envelope, mechanism, auth_data):
        ok = (auth_data.login == login.encode() and auth_data.password == password.encode())
        if ok:
            return AuthResult(success=True, auth_data=auth_data)
        return AuthResult(success=False, handled=False)
    return authenticate


async def wait_for_stop(folder, parent):
    stop = os.path.join(folder, "stop")
    while not os.path.exists(stop) and os.getppid() == parent:
        await asyncio.sleep(0.05)


def main():
    folder, mode = sys.argv[1], sys.argv[2]
    cert = sys.argv[3] if len(sys.argv) > 3 else None
    key = sys.argv[4] if len(sys.argv) > 4 else None
    login = sys.argv[5] if len(sys.argv) > 5 else None
    password = sys.argv[6] if len(sys.argv) > 6 else None
    parent = os.getppid()

    context = None
    refusing = mode == "refusing"
    if refusing:
        mode = "starttls"
    if mode in ("starttls", "tls"):
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(cert, key)

    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)
    sink = Sink(folder, refusing)

    class Silent(asyncio.Protocol):
        def connection_made(self, transport):
            self.transport = transport

    def protocol():
        if mode == "silent":
            return Silent()
        # A fixed host name: the server's default asks the resolver for this machine's name.
        options = dict(hostname="localhost", ident="smtp_sink", loop=loop)
        if mode == "starttls":
            options.update(tls_context=context, require_starttls=True)
        if login is not None:
            options.update(authenticator=authenticator_for(login, password), auth_required=True,
                           auth_require_tls=mode != "plain")
        return SMTP(sink, **options)

    server = loop.run_until_complete(loop.create_server(
        protocol, host="127.0.0.1", port=0, ssl=context if mode == "tls" else None))
    port = server.sockets[0].getsockname()[1]
    write(os.path.join(folder, "port.part"), str(port).encode())
    os.rename(os.path.join(folder, "port.part"), os.path.join(folder, "port"))
    try:
        loop.run_until_complete(wait_for_stop(folder, parent))
    finally:
        server.close()
        loop.run_until_complete(server.wait_closed())
        loop.close()


if __name__ == "__main__":
    main()

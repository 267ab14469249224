# TLS for the tests' loopback servers: the listening socket of a threading HTTP server wrapped with a certificate,
# each connection's handshake made on its own handler thread, so that a client that stalls or refuses the
# certificate holds up no other connection.
import ssl
import sys

HANDSHAKE_SECONDS = 10


def serve_tls(server, certificate, key):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(certificate, key)
    server.socket = context.wrap_socket(server.socket, server_side=True, do_handshake_on_connect=False)
    finish = server.finish_request

    def finish_after_handshake(request, client_address):
        try:
            request.settimeout(HANDSHAKE_SECONDS)
            request.do_handshake()
            request.settimeout(None)
        except (ssl.SSLError, OSError) as error:
            # A client that refuses the certificate ends here, before it has sent anything.
            print("tls_listener: handshake ended: %s" % error, file=sys.stderr, flush=True)
            return
        finish(request, client_address)

    server.finish_request = finish_after_handshake

#!/usr/bin/env python3
"""A TCP proxy in front of an HTTP server that stops answering: requests go
through, but once more than N INSERT statements were sent the server's
answers are held back and the connections stay open. Prints its port, then
"held" once it holds an answer back."""
import socket
import sys
import threading

target = (sys.argv[1], int(sys.argv[2]))
answered_inserts = int(sys.argv[3])
lock = threading.Lock()
inserts = 0
holding = threading.Event()


def to_server(client, server):
    global inserts
    tail = b""
    try:
        while True:
            data = client.recv(65536)
            if not data:
                break
            seen = (tail + data).count(b"INSERT INTO")
            tail = (tail + data)[-16:]
            tail = tail if b"INSERT INTO" not in tail else b""
            if seen:
                with lock:
                    inserts += seen
                    if inserts > answered_inserts and not holding.is_set():
                        holding.set()
                        print("held", flush=True)
            server.sendall(data)
    except OSError:
        pass


def to_client(server, client):
    try:
        while True:
            data = server.recv(65536)
            if not data or holding.is_set():
                break
            client.sendall(data)
    except OSError:
        return
    if not holding.is_set():
        try:
            client.shutdown(socket.SHUT_WR)
        except OSError:
            pass
    # Held: the client's connection stays open without an answer.


listener = socket.socket()
listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
listener.bind(("127.0.0.1", 0))
listener.listen(64)
print(listener.getsockname()[1], flush=True)
connections = []
while True:
    conn, _ = listener.accept()
    upstream = socket.create_connection(target)
    connections.append((conn, upstream))
    threading.Thread(target=to_server, args=(conn, upstream), daemon=True).start()
    threading.Thread(target=to_client, args=(upstream, conn), daemon=True).start()

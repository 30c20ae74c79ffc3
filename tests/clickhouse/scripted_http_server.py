#!/usr/bin/env python3
"""A small HTTP server on loopback that answers as a current ClickHouse
release does, or breaks in the ways the reader's tests need.

    scripted_http_server.py SCENARIO.json

Prints its port on the first line, then serves until it is killed. The
scenario holds "responses" (connection i gets entry i, the last one repeats)
and "record" (a file that gets one JSON line per request: method, target,
headers, body as Latin-1 text). A response has: "status", "headers" (lines),
"body_file", "delay_ms" (before answering, once the request is read,
recorded and forwarded), "chunk" (bytes per write; a response whose headers give its Content-Length is
sent whole, not in chunks), "pause_ms" (between writes), and one
of the faults "drop" (close without answering), "cut_after" (close after so
many body bytes), "stall_after" (stop sending after so many body bytes).
With "forward" (an http:// address) the request is passed on to that server
first, as a proxy does; its answer is relayed unless "drop" is set.
"""
import http.client
import json
import socket
import urllib.parse
import sys
import threading
import time

scenario = json.load(open(sys.argv[1]))
responses = scenario["responses"]
record_path = scenario.get("record")
record_lock = threading.Lock()
counter = [0]


def read_request(conn, f):
    line = f.readline()
    if not line:
        return None
    method, target = line.decode("latin-1").split(" ")[:2]
    headers = {}
    while True:
        h = f.readline()
        if h in (b"\r\n", b"\n", b""):
            break
        name, _, value = h.decode("latin-1").partition(":")
        headers[name.strip().lower()] = value.strip()
    if headers.get("expect", "").lower() == "100-continue":
        conn.sendall(b"HTTP/1.1 100 Continue\r\n\r\n")
    body = b""
    if headers.get("transfer-encoding", "").lower() == "chunked":
        while True:
            size = int(f.readline().split(b";")[0].strip(), 16)
            if size == 0:
                while f.readline() not in (b"\r\n", b"\n", b""):
                    pass
                break
            body += f.read(size)
            f.readline()
    elif "content-length" in headers:
        body = f.read(int(headers["content-length"]))
    return {"method": method, "target": target, "headers": headers, "body": body.decode("latin-1")}


def forward(address, request):
    target = urllib.parse.urlsplit(address)
    conn = http.client.HTTPConnection(target.hostname, target.port, timeout=60)
    headers = {k: v for k, v in request["headers"].items()
               if k in ("x-clickhouse-user", "x-clickhouse-key", "authorization", "x-clickhouse-format")}
    conn.request(request["method"], request["target"], body=request["body"].encode("latin-1"), headers=headers)
    reply = conn.getresponse()
    data = reply.read()
    conn.close()
    return reply.status, data


def send_chunk(conn, data):
    conn.sendall(b"%x\r\n" % len(data) + data + b"\r\n")


def serve(conn):
    with conn:
        f = conn.makefile("rb")
        request = read_request(conn, f)
        if request is None:
            return
        with record_lock:
            n = counter[0]
            counter[0] += 1
            if record_path:
                with open(record_path, "a") as rec:
                    rec.write(json.dumps(request) + "\n")
        answer = responses[min(n, len(responses) - 1)]
        relayed = None
        if "forward" in answer:
            relayed = forward(answer["forward"], request)
        if answer.get("delay_ms"):
            time.sleep(answer["delay_ms"] / 1000.0)
        if answer.get("drop"):
            return
        body = b""
        if "body_file" in answer:
            body = open(answer["body_file"], "rb").read()
        status = answer.get("status", 200)
        if relayed is not None:
            status, body = relayed
        head = "HTTP/1.1 %d %s\r\n" % (status, "OK" if status < 400 else "Error")
        head += "Content-Type: text/tab-separated-values; charset=UTF-8\r\n"
        for h in answer.get("headers", []):
            head += h + "\r\n"
        # A response that gives its Content-Length is sent as it stands.
        plain = any(h.lower().startswith("content-length:") for h in answer.get("headers", []))
        if not plain:
            head += "Transfer-Encoding: chunked\r\n"
        head += "Connection: close\r\n\r\n"
        conn.sendall(head.encode("latin-1"))
        if plain:
            conn.sendall(body)
            conn.shutdown(socket.SHUT_RDWR)
            return
        limit = len(body)
        for fault in ("cut_after", "stall_after"):
            if fault in answer:
                limit = min(limit, answer[fault])
        step = answer.get("chunk", 65536)
        pos = 0
        while pos < limit:
            send_chunk(conn, body[pos:min(limit, pos + step)])
            pos += step
            if answer.get("pause_ms"):
                time.sleep(answer["pause_ms"] / 1000.0)
        if "cut_after" in answer:
            conn.shutdown(socket.SHUT_RDWR)
            return
        if "stall_after" in answer:
            time.sleep(120)
            return
        conn.sendall(b"0\r\n\r\n")


def main():
    server = socket.socket()
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(("127.0.0.1", 0))
    server.listen(16)
    print(server.getsockname()[1], flush=True)
    while True:
        conn, _ = server.accept()
        threading.Thread(target=serve, args=(conn,), daemon=True).start()


main()

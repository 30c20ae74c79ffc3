#!/usr/bin/env python3
"""A download server on loopback for the installer's tests.

    components_server.py SCENARIO.json

Prints its port on the first line, then serves until it is killed. The
scenario maps request paths to answers in "files": "file" (the body),
"status" (default 200), "location" (a Location header, for redirects),
"stall_after" (send only so many bytes of the body, then hold the
connection open) and "cut_after" (send only so many bytes, then close). Other paths get 404. Every request
path is appended to the file "record", one a line.
"""
import json
import sys
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

scenario = json.load(open(sys.argv[1]))
files = scenario.get("files", {})
record = scenario.get("record")


class Handler(BaseHTTPRequestHandler):
    def do_GET(self):
        if record:
            with open(record, "a") as f:
                f.write(self.path + "\n")
        answer = files.get(self.path)
        if answer is None:
            self.send_error(404)
            return
        body = open(answer["file"], "rb").read() if "file" in answer else b""
        status = answer.get("status", 200)
        self.send_response(status)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(len(body)))
        if "location" in answer:
            self.send_header("Location", answer["location"])
        self.end_headers()
        if "cut_after" in answer:
            self.wfile.write(body[: answer["cut_after"]])
            self.wfile.flush()
            self.close_connection = True
            return
        if "stall_after" in answer:
            self.wfile.write(body[: answer["stall_after"]])
            self.wfile.flush()
            time.sleep(3600)
            return
        self.wfile.write(body)

    def log_message(self, *args):
        pass


server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
print(server.server_address[1], flush=True)
server.serve_forever()

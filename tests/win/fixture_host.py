#!/usr/bin/env python3
"""Runs the build machine's programs for the Windows tests under Wine.

The self-updater's tests make their keys and signatures with the minisign
tool, their certificates with openssl and serve their feed with
tests/fixtures/update/https_server.py: programs of the build machine, which a
program under Wine cannot start and wait for. This host listens on 127.0.0.1
and does it for them; scripts/test-win starts it and hands its address to the
tests in LUMIVANE_FIXTURE_HOST. One request per connection, one JSON line:

  {"run": [argv...]}    runs the program to its end; answers {"status": n}
                        (-1 when it could not start)
  {"serve": [argv...]}  starts the program and answers {"line": "<its first
                        line of output>"}; the program runs until the
                        connection closes, then it is ended

Arguments that are Windows paths of the prefix are turned into Unix paths
(tests/fixtures/update/wine_path.py). Prints "port <n>" once it listens.

usage: fixture_host.py
"""

import json
import os
import socketserver
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fixtures", "update"))
from wine_path import unix_path  # noqa: E402

# The bound that keeps a broken fixture from holding the test run.
RUN_LIMIT = 120


def answer(connection, value):
    connection.sendall((json.dumps(value) + "\n").encode())


class Request(socketserver.StreamRequestHandler):
    def handle(self):
        try:
            request = json.loads(self.rfile.readline())
        except ValueError:
            return
        if "run" in request:
            self.run(request["run"])
        elif "serve" in request:
            self.serve(request["serve"])

    def run(self, argv):
        try:
            status = subprocess.run([unix_path(a) for a in argv], stdin=subprocess.DEVNULL,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                    timeout=RUN_LIMIT, check=False).returncode
        except (OSError, subprocess.TimeoutExpired):
            status = -1
        answer(self.connection, {"status": status})

    def serve(self, argv):
        try:
            process = subprocess.Popen([unix_path(a) for a in argv], stdin=subprocess.DEVNULL,
                                       stdout=subprocess.PIPE, text=True)
        except OSError:
            answer(self.connection, {"line": ""})
            return
        try:
            # A program that ends before its first line gives an empty one.
            answer(self.connection, {"line": process.stdout.readline().strip()})
            # The caller keeps the connection while it needs the program.
            while self.connection.recv(4096):
                pass
        except OSError:
            pass
        finally:
            process.terminate()
            try:
                process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    with Server(("127.0.0.1", 0), Request) as server:
        print("port", server.server_address[1], flush=True)
        server.serve_forever()


if __name__ == "__main__":
    main()

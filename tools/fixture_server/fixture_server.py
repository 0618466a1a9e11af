#!/usr/bin/env python3
"""Kolvena's fixture server: catalogue documents, PLS playlists, ICY streams, update replies and
fault switches, served on 127.0.0.1 for tests and the demo. Standard library only.
README.md beside this file describes every route and switch."""

import argparse
import hashlib
import json
import os
import random
import signal
import socket
import ssl
import struct
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

CHUNK = 4096
FILLER = b"kolvena fixture filler line\n" * 146  # 4088 bytes
REASONS = {200: "OK", 204: "No Content", 301: "Moved Permanently", 302: "Found", 400: "Bad Request",
           403: "Forbidden", 404: "Not Found", 405: "Method Not Allowed", 500: "Internal Server Error",
           502: "Bad Gateway", 503: "Service Unavailable", 504: "Gateway Timeout"}
STREAM_TYPES = {".mp3": "audio/mpeg", ".aac": "audio/aacp", ".adts": "audio/aacp", ".ogg": "application/ogg",
                ".oga": "application/ogg", ".opus": "audio/ogg"}


class Stopping(Exception):
    """The server is shutting down or its lifetime is over."""


class ServerState:
    def __init__(self, root, deadline, request_log, scheme):
        self.root = os.path.realpath(root)
        self.scheme = scheme
        self.deadline = deadline
        self.stop = threading.Event()
        self.port = 0
        self.lock = threading.Lock()
        self.request_log = request_log
        self.rule_uses = {}

    def wait(self, seconds):
        """Sleeps up to seconds; raises Stopping when the server ends meanwhile."""
        limit = min(seconds, max(0.0, self.deadline - time.monotonic()))
        if self.stop.wait(limit) or time.monotonic() >= self.deadline:
            raise Stopping()

    def check(self):
        if self.stop.is_set() or time.monotonic() >= self.deadline:
            raise Stopping()

    def path_in_root(self, *parts):
        """The file under the root, or None when it is missing or outside the root."""
        path = os.path.realpath(os.path.join(self.root, *parts))
        if not path.startswith(self.root + os.sep) or not os.path.isfile(path):
            return None
        return path

    def log(self, entry):
        if not self.request_log:
            return
        with self.lock, open(self.request_log, "a", encoding="utf-8") as log:
            log.write(json.dumps(entry, ensure_ascii=False) + "\n")

    def rule_params(self, path):
        """Parameters of the first rule in faults.json that matches path and has uses left."""
        rules_path = self.path_in_root("faults.json")
        if not rules_path:
            return {}
        with open(rules_path, "rb") as f:
            raw = f.read()
        rules = json.loads(raw.decode("utf-8"))
        digest = hashlib.sha1(raw).hexdigest()
        with self.lock:
            for index, rule in enumerate(rules):
                matches = path == rule.get("path") or path.startswith(rule.get("prefix", "\0"))
                key = (digest, index)
                if not matches or ("times" in rule and self.rule_uses.get(key, 0) >= rule["times"]):
                    continue
                self.rule_uses[key] = self.rule_uses.get(key, 0) + 1
                return {k: v if isinstance(v, list) else [str(v)] for k, v in rule.get("params", {}).items()}
        return {}


# ---- catalogue ---------------------------------------------------------------------------------

def catalogue_document(state, name):
    """Bytes of "stations", "country" or "genre": a file under catalogue/, else built from catalogue.json."""
    file_name = {"stations": "stations.txt", "country": "country.json", "genre": "genre.json"}[name]
    path = state.path_in_root("catalogue", file_name)
    if path:
        with open(path, "rb") as f:
            return f.read()
    spec_path = state.path_in_root("catalogue.json")
    if not spec_path:
        return None
    with open(spec_path, encoding="utf-8") as f:
        spec = json.load(f)
    countries = spec.get("countries", [{"id": "0001", "nm": "Country 1"}])
    genres = spec.get("genres", [{"id": "0001", "nm": "Genre 1"}])
    if name == "country":
        return json.dumps(countries, ensure_ascii=False).encode("utf-8")
    if name == "genre":
        return json.dumps(genres, ensure_ascii=False).encode("utf-8")
    stations = list(spec.get("stations", []))
    bitrates = ["128", "64 128", "32 64 128 320"]
    taken = {int(s["id"], 16) for s in stations}  # a catalogue names each station once
    number = len(stations)
    for i in range(int(spec.get("generate", 0))):
        number += 1
        while number in taken:
            number += 1
        stations.append({"id": "%06X" % number, "btr": bitrates[i % len(bitrates)],
                         "cntr": countries[i % len(countries)]["id"], "gnr": genres[i % len(genres)]["id"],
                         "nm": "Station %d" % number})
    return "".join(json.dumps(s, ensure_ascii=False) + "\n" for s in stations).encode("utf-8")


# ---- audio file bitrate ------------------------------------------------------------------------

MP3_BITRATES = {  # (mpeg1, layer3) and (mpeg2/2.5, layer3), kbit/s
    True: [0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320],
    False: [0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160]}
MP3_RATES = {3: [44100, 48000, 32000], 2: [22050, 24000, 16000], 0: [11025, 12000, 8000]}
ADTS_RATES = [96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000, 7350]


def mp3_duration(data):
    pos, seconds = 0, 0.0
    if data[:3] == b"ID3" and len(data) >= 10:
        pos = 10 + ((data[6] & 0x7F) << 21 | (data[7] & 0x7F) << 14 | (data[8] & 0x7F) << 7 | data[9] & 0x7F)
    while pos + 4 <= len(data):
        header = struct.unpack(">I", data[pos:pos + 4])[0]
        version, layer = (header >> 19) & 3, (header >> 17) & 3
        bitrate_index, rate_index = (header >> 12) & 15, (header >> 10) & 3
        if (header >> 21) != 0x7FF or version == 1 or layer != 1 or bitrate_index in (0, 15) or rate_index == 3:
            pos += 1
            continue
        mpeg1 = version == 3
        rate = MP3_RATES[version][rate_index]
        samples = 1152 if mpeg1 else 576
        length = samples // 8 * MP3_BITRATES[mpeg1][bitrate_index] * 1000 // rate + ((header >> 9) & 1)
        seconds += samples / rate
        pos += max(length, 1)
    return seconds


def adts_duration(data):
    pos, seconds = 0, 0.0
    while pos + 7 <= len(data):
        if data[pos] != 0xFF or (data[pos + 1] & 0xF6) != 0xF0:
            pos += 1
            continue
        rate_index = (data[pos + 2] >> 2) & 15
        length = ((data[pos + 3] & 3) << 11) | (data[pos + 4] << 3) | (data[pos + 5] >> 5)
        if rate_index >= len(ADTS_RATES) or length < 7:
            pos += 1
            continue
        seconds += 1024 * ((data[pos + 6] & 3) + 1) / ADTS_RATES[rate_index]
        pos += length
    return seconds


def ogg_duration(data):
    head = data.find(b"\x01vorbis")
    rate = struct.unpack("<I", data[head + 12:head + 16])[0] if head >= 0 else 0
    if data.find(b"OpusHead") >= 0:
        rate = 48000
    last = data.rfind(b"OggS")
    if not rate or last < 0 or last + 14 > len(data):
        return 0.0
    return struct.unpack("<q", data[last + 6:last + 14])[0] / rate


def bytes_per_second(path, data, params):
    if "br" in params:
        return int(params["br"][0]) * 1000 // 8
    extension = os.path.splitext(path)[1].lower()
    measure = {".mp3": mp3_duration, ".aac": adts_duration, ".adts": adts_duration,
               ".ogg": ogg_duration, ".oga": ogg_duration, ".opus": ogg_duration}.get(extension)
    seconds = measure(data) if measure else 0.0
    return int(len(data) / seconds) if seconds > 0 else 16000


# ---- bodies ------------------------------------------------------------------------------------

def first(params, name, default=None):
    return params[name][0] if name in params else default


class Body:
    """Bytes of a reply body by position: the content, then (endless or looped) more of it."""

    def __init__(self, content, endless=False, loop=False):
        self.content, self.endless, self.loop = content, endless, loop

    def read(self, pos, size):
        if pos < len(self.content):
            return self.content[pos:pos + size]
        if self.loop and self.content:
            offset = pos % len(self.content)
            return self.content[offset:offset + size]
        if self.endless:
            return FILLER[:size]
        return b""


class Metadata:
    """ICY metadata blocks: titles at audio byte positions, inserted at the next interval boundary.
    every_block gives each block a title of its own ("<title> <block number>"); largest fills each
    block to 4080 bytes of text."""

    def __init__(self, interval, titles, stream_url, repeat, every_block=False, largest=False):
        self.interval, self.titles, self.stream_url, self.repeat = interval, titles, stream_url, repeat
        self.every_block, self.largest = every_block, largest
        self.sent = None
        self.count = 0

    def block(self, pos):
        """The block to send after pos audio bytes (pos is a multiple of the interval)."""
        current = None
        for at, text in self.titles:  # titles are sorted by position
            if at <= pos:
                current = text
        self.count += 1
        if self.every_block:
            current = (current or b"Title") + b" %d" % self.count
        if current is None or (current == self.sent and not self.repeat and not self.largest):
            return b"\0"
        self.sent = current
        data = b"StreamTitle='" + current + b"';"
        if self.stream_url is not None:
            data += b"StreamUrl='" + self.stream_url + b"';"
        if self.largest:
            data = b"StreamTitle='" + current.ljust(len(current) + 255 * 16 - len(data), b"x") + data[len(current) + 13:]
        data = data[:255 * 16]
        blocks = (len(data) + 15) // 16
        return bytes([blocks]) + data.ljust(blocks * 16, b"\0")


def parse_titles(state, stream_name, params):
    charset = first(params, "charset", "utf-8")
    titles = []
    for item in params.get("title", []):
        at, _, text = item.partition(":")
        titles.append((int(at), text.encode(charset)))
    side = state.path_in_root("streams", stream_name + ".titles.json")
    if not titles and side:
        with open(side, encoding="utf-8") as f:
            for entry in json.load(f):
                titles.append((int(entry["at"]), entry["title"].encode(entry.get("charset", charset))))
    return sorted(titles, key=lambda t: t[0])


# ---- handler -----------------------------------------------------------------------------------

class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "KolvenaFixture/1.0"
    chunk = 0  # the largest chunk of a chunked reply; 0: not chunked
    timeout = 60  # a client that stops reading for this long loses its connection

    def log_message(self, format, *args):
        pass

    @property
    def state(self):
        return self.server.state

    def do_GET(self):
        self.close_connection = True
        # The request line arrives decoded as Latin-1; raw UTF-8 in it is taken back as UTF-8.
        raw_target = self.path.encode("latin-1", "replace").decode("utf-8", "replace")
        target = urllib.parse.urlsplit(raw_target)
        proxied = bool(target.scheme)
        query = urllib.parse.parse_qs(target.query, keep_blank_values=True)
        path = urllib.parse.unquote(target.path)
        self.state.log({"time": time.time(), "method": "GET", "target": raw_target, "path": path,
                        "query": target.query, "proxied": proxied,
                        "headers": {k.lower(): v.encode("latin-1", "replace").decode("utf-8", "replace")
                                    for k, v in self.headers.items()}})
        params = self.state.rule_params(path)
        params.update(query)
        try:
            self.respond(target, path, params)
        except (Stopping, ConnectionError, socket.timeout, ssl.SSLError):
            pass

    def respond(self, target, path, params):
        self.state.wait(float(first(params, "delay", 0)))
        if "garbage" in params and "garbage_at" not in params:
            rng = random.Random(int(first(params, "seed", 1)))
            self.wfile.write(rng.randbytes(int(first(params, "garbage"))))
            return
        if "redirect" in params or "location" in params:
            return self.redirect(target, params)
        if "status" in params:
            code = int(first(params, "status"))
            return self.send_document(params, b"fixture status %d\n" % code, "text/plain", code)
        if path.startswith("/stream/"):
            return self.send_stream(path[len("/stream/"):], params)
        document = self.route(path, params)
        if document is None:
            return self.send_document({}, b"not found\n", "text/plain", 404)
        if isinstance(document, int):
            return self.send_document({}, b"bad request\n", "text/plain", document)
        self.send_document(params, *document)

    def route(self, path, params):
        """(content, content type) for a document path, an error status, or None when unknown."""
        names = {"/convert/": "stations", "/convert": "stations", "/country/": "country", "/genre/": "genre"}
        if path in names:
            if names[path] == "stations" and first(params, "format") != "json":
                return 400
            content = catalogue_document(self.state, names[path])
            return None if content is None else (content, "application/json; charset=utf-8")
        if path.startswith("/pls/"):
            file = self.state.path_in_root("pls", path[len("/pls/"):])
            if not file:
                return None
            with open(file, "rb") as f:
                base = "%s://127.0.0.1:%d" % (self.state.scheme, self.state.port)
                content = f.read().replace(b"{base}", base.encode("ascii"))
            return content, "audio/x-scpls"
        if path.startswith("/updates/"):
            file = self.state.path_in_root("updates", path[len("/updates/"):])
            if not file:
                return None
            with open(file, "rb") as f:
                return f.read(), "text/plain"
        if path.startswith("/blob/"):
            size = path[len("/blob/"):]
            if size == "endless":
                params["endless"] = ["1"]
                return b"", "application/octet-stream"
            units = {"K": 1024, "M": 1024 ** 2, "G": 1024 ** 3}
            count = int(size[:-1]) * units[size[-1]] if size[-1:] in units else int(size)
            params["_length"] = [str(count)]
            return None if count < 0 else (b"", "application/octet-stream")
        return None

    def redirect(self, target, params):
        if "location" in params:
            location = first(params, "location")
        else:
            query = [(k, v) for k, v in urllib.parse.parse_qsl(target.query, keep_blank_values=True)
                     if k != "redirect"]
            left = int(first(params, "redirect")) - 1
            if left > 0:
                query.append(("redirect", str(left)))
            location = target.path + ("?" + urllib.parse.urlencode(query) if query else "")
        self.send_head(302, [("Location", location), ("Content-Length", "0")], params)

    def send_head(self, code, headers, params):
        if first(params, "icy") == "1" and code == 200:
            lines = ["ICY 200 OK"]
        else:
            lines = ["HTTP/1.1 %d %s" % (code, REASONS.get(code, "Status"))]
        self.chunk = int(first(params, "chunked", 0)) if code == 200 else 0
        if self.chunk:
            headers = [h for h in headers if h[0] != "Content-Length"] + [("Transfer-Encoding", "chunked")]
        lines += ["%s: %s" % header for header in headers + [("Connection", "close")]]
        endless = first(params, "headers")
        if endless in ("endless", "longline"):
            return self.send_endless_head(lines, endless == "longline")
        self.wfile.write(("\r\n".join(lines) + "\r\n\r\n").encode("utf-8"))

    def send_endless_head(self, lines, one_line):
        """Header lines without end, or one header line that never ends, as fast as the client reads."""
        self.wfile.write(("\r\n".join(lines) + "\r\n").encode("latin-1"))
        if one_line:
            self.wfile.write(b"X-Filler: ")
        number = 0
        while True:
            self.state.check()
            number += 1
            self.wfile.write(FILLER if one_line else b"X-Filler-%d: kolvena\r\n" % number)

    def write(self, data):
        """Writes body bytes, as chunks of at most `chunked` bytes when the reply is chunked."""
        if not self.chunk:
            return self.wfile.write(data)
        for start in range(0, len(data), self.chunk):
            piece = data[start:start + self.chunk]
            self.wfile.write(b"%x\r\n" % len(piece) + piece + b"\r\n")

    def end_body(self):
        if self.chunk:
            self.wfile.write(b"0\r\n\r\n")

    def send_document(self, params, content, content_type, code=200):
        endless = first(params, "endless") == "1"
        length = int(first(params, "_length", len(content)))
        headers = [("Content-Type", content_type)]
        if not endless and first(params, "nolength") != "1":
            headers.append(("Content-Length", str(length)))
        self.send_head(code, headers, params)
        if "_length" in params:
            content = b""
        body = Body(content, endless=endless or "_length" in params)
        total = None if endless else length
        rate = int(first(params, "rate", 0))
        self.send_body(body, total, params, rate, burst=0, metadata=None)

    def send_stream(self, name, params):
        file = self.state.path_in_root("streams", name) if "/" not in name else None
        if not file:
            return self.send_document({}, b"not found\n", "text/plain", 404)
        with open(file, "rb") as f:
            content = f.read()
        rate = bytes_per_second(file, content, params)
        extension = os.path.splitext(name)[1].lower()
        headers = [("Content-Type", first(params, "type", STREAM_TYPES.get(extension, "audio/mpeg"))),
                   ("icy-name", first(params, "name", os.path.splitext(name)[0])),
                   ("icy-genre", first(params, "genre", "Fixture")),
                   ("icy-br", first(params, "br", str(rate * 8 // 1000))),
                   ("Cache-Control", "no-cache")]
        metadata = None
        if self.headers.get("Icy-MetaData", "").strip() == "1":
            announced = first(params, "metaint", "16000")
            headers.append(("icy-metaint", announced))
            interval = int(first(params, "metalie", announced))
            stream_url = first(params, "streamurl")
            if interval > 0:
                metadata = Metadata(interval, parse_titles(self.state, name, params),
                                    None if stream_url is None else stream_url.encode("utf-8"),
                                    first(params, "metarepeat") == "1", first(params, "titleeach") == "1",
                                    first(params, "metamax") == "1")
        self.send_head(200, headers, params)
        paced = first(params, "pace", "real") != "none"
        trickle = int(first(params, "rate", 0))
        body = Body(content, loop=first(params, "loop", "1") == "1")
        self.send_body(body, None if body.loop else len(content), params,
                       trickle or (rate if paced else 0),
                       burst=int(first(params, "burst", 0 if trickle else 65536)), metadata=metadata)

    def send_body(self, body, total, params, rate, burst, metadata):
        """Writes the body with the body faults; total None means until the source ends or forever."""
        cut = int(first(params, "cut", -1))
        stall_at, stall = int(first(params, "stall_at", 0)), float(first(params, "stall", 0))
        garbage_at, garbage = int(first(params, "garbage_at", -1)), int(first(params, "garbage", 0))
        rng = random.Random(int(first(params, "seed", 1)))
        start = time.monotonic()
        pos = 0
        while total is None or pos < total:
            self.state.check()
            if pos == cut:
                return
            if stall > 0 and pos >= stall_at:
                self.state.wait(stall)
                stall = 0
            if rate > 0 and pos >= burst + (time.monotonic() - start) * rate:
                self.state.wait(min(0.05, (pos - burst) / rate - (time.monotonic() - start) + 0.001))
                continue
            size = min(CHUNK, rate) if rate > 0 else CHUNK  # a slow body comes a second's worth at a time
            for limit in (total, cut, stall_at if stall > 0 else None, garbage_at if garbage_at > pos else None,
                          (pos // metadata.interval + 1) * metadata.interval if metadata else None):
                if limit is not None and limit > pos:
                    size = min(size, limit - pos)
            data = body.read(pos, size)
            if not data:
                break
            if garbage_at <= pos < garbage_at + garbage:
                data = rng.randbytes(min(len(data), garbage_at + garbage - pos))
            self.write(data)
            pos += len(data)
            if metadata and pos % metadata.interval == 0:
                self.write(metadata.block(pos))
        self.end_body()


class Server(ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def handle_error(self, request, client_address):
        # Clients that refuse the certificate or hang up early are part of the tests, not errors.
        if not isinstance(sys.exc_info()[1], (ssl.SSLError, ConnectionError, socket.timeout)):
            super().handle_error(request, client_address)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--root", required=True, help="folder with the served files")
    parser.add_argument("--port-file", required=True, help="the port is written here once listening")
    parser.add_argument("--max-seconds", type=float, default=3600, help="exit by itself after this long")
    parser.add_argument("--request-log", help="append one JSON line per request to this file")
    parser.add_argument("--tls-cert", help="serve https with this PEM certificate (needs --tls-key)")
    parser.add_argument("--tls-key", help="the certificate's PEM private key")
    args = parser.parse_args()

    state = ServerState(args.root, time.monotonic() + args.max_seconds, args.request_log,
                        "https" if args.tls_cert else "http")
    server = Server(("127.0.0.1", 0), Handler)
    if args.tls_cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.tls_cert, args.tls_key)
        # The handshake happens in the request's thread, so a silent client cannot block accepting.
        server.socket = context.wrap_socket(server.socket, server_side=True, do_handshake_on_connect=False)
    server.state = state
    state.port = server.server_address[1]
    for signum in (signal.SIGTERM, signal.SIGINT):
        signal.signal(signum, lambda *_: state.stop.set())
    worker = threading.Thread(target=server.serve_forever, kwargs={"poll_interval": 0.1}, daemon=True)
    worker.start()
    temporary = args.port_file + ".tmp"
    with open(temporary, "w") as f:
        f.write("%d\n" % state.port)
    os.replace(temporary, args.port_file)
    while not state.stop.wait(0.2) and time.monotonic() < state.deadline:
        pass
    state.stop.set()
    server.shutdown()
    server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main())

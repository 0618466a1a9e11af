#!/usr/bin/env python3
"""Measures the real `kolvena` window from outside, under a virtual display (Xvfb), on the demo's
catalogue or on a made-up one of 300,000 stations, against the demo's server on 127.0.0.1:

    measure_window.py --bin BUILD/bin [--stations 300000] [--starts 5] [--play-seconds 30]

- start: the time from the process start to the line "main window painted" the window logs once its
  first paint is on the screen; `--starts` runs after one warm-up start (not counted), medians.
- playing: the first row of the all-stations list is double-clicked (for a made-up catalogue the
  server is given a playlist for the station the program asks for, and the row is double-clicked
  again); once the stream is requested, the program plays `--play-seconds` with its window shown and
  its clock running. Reported: the GUI's CPU seconds (user + system from /proc/PID/stat) over that
  stretch, beside `kolvena-cli play --url` of the same stream URL over the same stretch of its own
  play (both from 2 s after the stream request); both processes' whole CPU from start to end; and the
  GUI's peak resident memory (VmHWM) at the end.

Every run uses a private user environment (HOME and the XDG folders in a temporary folder) and the
null audio output. Everything it starts, it stops.
"""
import argparse
import json
import os
import pathlib
import shutil
import signal
import statistics
import subprocess
import tempfile
import time

TICKS = os.sysconf("SC_CLK_TCK")
WINDOW_NAME = r"^Kolvena [0-9]+\.[0-9]+$"
FIRST_ROW = (150, 100)  # in the window: the first row of the all-stations list
SETTLE_SECONDS = 2.0


def wait_until(condition, seconds: float):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.02)
    return None


def cpu_seconds(pid: int) -> float:
    fields = pathlib.Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS  # utime, stime


def status_kib(pid: int, key: str) -> int:
    for line in pathlib.Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith(key + ":"):
            return int(line.split()[1])
    raise KeyError(key)


def stop(process: subprocess.Popen) -> None:
    if process.poll() is None:
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(5)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait(5)


class Session:
    """A private user environment, the demo server over a private copy of the demo's folder, Xvfb."""

    def __init__(self, args, work: pathlib.Path):
        self.args = args
        self.work = work
        self.root = work / "root"
        shutil.copytree(args.demo, self.root)
        self.requests = work / "requests.log"
        self.env = dict(os.environ)
        for name, folder in (("HOME", "home"), ("XDG_CONFIG_HOME", "config"), ("XDG_DATA_HOME", "data"),
                             ("XDG_CACHE_HOME", "cache"), ("XDG_RUNTIME_DIR", "runtime"),
                             ("XDG_MUSIC_DIR", "music"), ("TMPDIR", "tmp")):
            (work / folder).mkdir(mode=0o700)
            self.env[name] = str(work / folder)
        port_file = work / "port"
        self.server = subprocess.Popen(
            ["python3", "tools/fixture_server/fixture_server.py", "--root", str(self.root), "--port-file",
             str(port_file), "--request-log", str(self.requests), "--max-seconds", "3600"])
        display_read, display_write = os.pipe()
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(display_write), "-screen", "0", "1280x1024x24",
                                      "-nolisten", "tcp"], pass_fds=(display_write,), stderr=subprocess.DEVNULL)
        os.close(display_write)
        with os.fdopen(display_read) as display:
            number = display.readline().strip()
        if not wait_until(lambda: port_file.exists() and port_file.read_text(), 10) or not number:
            raise RuntimeError("the demo server or Xvfb did not start")
        self.host = "127.0.0.1:" + port_file.read_text().strip()
        self.env.update(DISPLAY=":" + number, QT_QPA_PLATFORM="xcb", KOLVENA_AUDIO_OUTPUT="null",
                        KOLVENA_CATALOGUE_HOST=self.host, KOLVENA_STREAM_HOST=self.host,
                        KOLVENA_UPDATE_HOST=self.host, KOLVENA_WEB_HOST=self.host)
        subprocess.run([args.bin / "kolvena", "-install"], env=self.env, check=True)
        # A catalogue refreshed from the demo server today: the start does not ask to update it first.
        subprocess.run([args.bin / "kolvena-cli", "update-catalogue"], env=self.env, check=True,
                       stdout=subprocess.DEVNULL)
        if args.stations:
            # The made-up catalogue replaces the shipped one in the user's data folder.
            subprocess.run([args.generator, "--synthetic", str(args.stations), "--seed", "20261212",
                            str(work / "data" / "Kolvena")], check=True)

    def close(self) -> None:
        stop(self.xvfb)
        stop(self.server)

    def tool(self, *command) -> str:
        return subprocess.run(command, env=self.env, capture_output=True, text=True, timeout=30).stdout

    def start(self):
        """Starts the program; returns it and the seconds from its start to its first paint."""
        log = open(self.work / "kolvena.log", "ab")
        started = time.monotonic()
        process = subprocess.Popen([self.args.bin / "kolvena"], env=self.env, stdout=log,
                                   stderr=subprocess.PIPE)
        for line in process.stderr:
            log.write(line)
            if b"main window painted" in line:
                painted = time.monotonic() - started
                break
        else:
            raise RuntimeError("the window never said it was painted")
        os.set_blocking(process.stderr.fileno(), False)  # what it says later is not read
        return process, painted

    def requests_of(self, prefix: str):
        if not self.requests.exists():
            return []
        return [json.loads(line)["path"] for line in self.requests.read_text().splitlines()
                if json.loads(line)["path"].startswith(prefix)]

    def double_click_first_row(self) -> None:
        window = self.tool("xdotool", "search", "--sync", "--onlyvisible", "--name", WINDOW_NAME).split()[0]
        self.tool("xdotool", "mousemove", "--window", window, *map(str, FIRST_ROW), "click", "--repeat", "2",
                  "--delay", "80", "1")

    def play(self) -> str:
        """Plays the first row; returns the stream's path as the server saw it."""
        self.double_click_first_row()
        stream = wait_until(lambda: self.requests_of("/stream/"), 5)
        if not stream:
            # A made-up station: give the server a playlist for it (a demo station's with a name in
            # Latin-1, which the server sends in a header) and retry.
            asked = wait_until(lambda: self.requests_of("/pls/"), 10)
            if not asked:
                raise RuntimeError("the program asked for no playlist")
            demo_playlist = next(path for path in sorted((self.root / "pls").iterdir())
                                 if path.read_bytes().isascii())
            shutil.copyfile(demo_playlist, self.root / "pls" / asked[0][len("/pls/"):])
            self.double_click_first_row()
            stream = wait_until(lambda: self.requests_of("/stream/"), 20)
        if not stream:
            raise RuntimeError("the stream was never requested")
        return stream[0]


def measure_cli(args, session: Session, url: str):
    """CPU of kolvena-cli playing the URL: over the same stretch as the GUI's, and whole."""
    started = time.monotonic()
    process = subprocess.Popen([args.bin / "kolvena-cli", "play", "--url", url, "--seconds",
                                str(int(SETTLE_SECONDS + args.play_seconds + 2))], env=session.env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(SETTLE_SECONDS)
    before = cpu_seconds(process.pid)
    time.sleep(args.play_seconds)
    stretch = cpu_seconds(process.pid) - before
    _, status, usage = os.wait4(process.pid, 0)
    process.returncode = status
    return stretch, usage.ru_utime + usage.ru_stime, usage.ru_maxrss / 1024, time.monotonic() - started


def main() -> None:
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True, type=pathlib.Path)
    parser.add_argument("--generator", type=pathlib.Path, help="default: BIN/../tools/kolvena-catalogue-generator")
    parser.add_argument("--demo", type=pathlib.Path, default=pathlib.Path("build/demo"),
                        help="the demo server's folder (tools/demo/make_demo_root.py)")
    parser.add_argument("--stations", type=int, default=0, help="a made-up catalogue of N stations (0: the demo's)")
    parser.add_argument("--starts", type=int, default=5)
    parser.add_argument("--play-seconds", type=float, default=30)
    args = parser.parse_args()
    args.bin = args.bin.resolve()
    args.generator = (args.generator or args.bin.parent / "tools" / "kolvena-catalogue-generator").resolve()

    with tempfile.TemporaryDirectory() as work:
        session = Session(args, pathlib.Path(work))
        try:
            catalogue = f"{args.stations:,} made-up stations" if args.stations else "the demo's catalogue"
            print(f"catalogue: {catalogue}")
            times = []
            for run in range(args.starts + 1):
                process, painted = session.start()
                stop(process)
                if run > 0:
                    times.append(painted)
            print(f"start to first paint: median {statistics.median(times):.3f} s "
                  f"(min {min(times):.3f}, max {max(times):.3f}, {len(times)} warm starts)")

            process, _ = session.start()
            stream = session.play()
            url = f"http://{session.host}{stream}"
            time.sleep(SETTLE_SECONDS)
            before = cpu_seconds(process.pid)
            time.sleep(args.play_seconds)
            gui_stretch = cpu_seconds(process.pid) - before
            gui_whole = cpu_seconds(process.pid)
            hwm = status_kib(process.pid, "VmHWM")
            rss = status_kib(process.pid, "VmRSS")
            stop(process)
            print(f"stream: {stream}")
            print(f"GUI playing {args.play_seconds:.0f} s, window shown: CPU {gui_stretch:.3f} s; "
                  f"whole process so far {gui_whole:.3f} s; VmHWM {hwm} KiB ({hwm / 1024:.1f} MiB), "
                  f"VmRSS {rss} KiB")
            cli_stretch, cli_whole, cli_peak, cli_wall = measure_cli(args, session, url)
            print(f"kolvena-cli play, same stream: CPU {cli_stretch:.3f} s over the same stretch; whole "
                  f"process {cli_whole:.3f} s in {cli_wall:.1f} s; peak {cli_peak:.1f} MiB")
            print(f"ratio GUI / cli over the stretch: {gui_stretch / max(cli_stretch, 1e-9):.2f}")
        finally:
            session.close()


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Long runs of `kolvena-cli play`: a real Icecast restarted again and again, and a day of audio in minutes.

    long_runs.py --cli BUILD/bin/kolvena-cli restarts [--count 100]
    long_runs.py --cli BUILD/bin/kolvena-cli accelerated [--hours 24] [--title-seconds 10] [--record MODE]

restarts: starts icecast2 on 127.0.0.1 with an ffmpeg source and plays its mount with --record 2. Each
round sets a new title "Artist - Track N" through the admin interface, waits until the player shows it,
then stops Icecast and its source, starts both again and waits until the player has reconnected
(reLinkState 1). At the end the player is stopped with Ctrl-C. Reports the reconnections, the tracks
saved (each must decode without an error, and each but the first and the last spans a restart), and the
player's resident memory, open files and threads at every tenth round. The countdown before each
reconnection is shortened to half a second (KOLVENA_TEST_RECONNECT_STEP_MS=100) so that a hundred rounds
take minutes; everything else is the program's own.

accelerated: plays a looped 128 kbps MP3 from the project's fixture server as fast as the player takes it
(pace=none) into the unpaced null output, with a new title every 10 s of audio by default (so the
recording buffer is emptied at every title, as while listening). With --record the player records too
(mode 2: a file per title); the saved files are counted and removed as they come, so that a day of audio
does not fill the disk. With --record 3 the whole run is one stretch, saved at the stop: it is decoded,
and the player's anonymous memory is looked at every 5 ms while it saves. The audio played is counted by the titles reached. Samples the player's resident
memory (VmRSS), open files (/proc/PID/fd), threads (/proc/PID/task) and the size of its recording buffer
every 2 s, and reports them at every hour of audio.

Everything it starts, it stops; the player runs in a private user folder (HOME and XDG folders).
"""
import argparse
import os
import pathlib
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse
import urllib.request

from measure_play import free_port, mount_is_live, wait_until, write_icecast_configuration

SOURCE_ROOT = pathlib.Path(__file__).resolve().parents[2]


class Player:
    """kolvena-cli play in a private user folder; its output lines are collected by a thread."""

    def __init__(self, cli, arguments, folder: pathlib.Path, extra_env):
        self.home = folder / "home"
        env = dict(os.environ, HOME=str(self.home), XDG_CONFIG_HOME=str(self.home / "config"),
                   XDG_DATA_HOME=str(self.home / "data"), XDG_CACHE_HOME=str(self.home / "cache"),
                   XDG_RUNTIME_DIR=str(self.home / "run"), TMPDIR=str(self.home / "tmp"),
                   XDG_MUSIC_DIR=str(self.home / "Music"), **extra_env)
        for name in ("run", "tmp", "Music"):
            (self.home / name).mkdir(parents=True, exist_ok=True)
        os.chmod(self.home / "run", 0o700)
        self.lines = []
        self.process = subprocess.Popen([cli, "play", *arguments, "--timestamps"], env=env,
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.reader = threading.Thread(target=self.read, daemon=True)
        self.reader.start()

    def read(self):
        for line in self.process.stdout:
            self.lines.append(line.rstrip("\n").split(" ", 1)[-1])

    def count(self, prefix):
        return sum(1 for line in list(self.lines) if line.startswith(prefix))

    def wait_for(self, prefix, count=1, seconds=60.0):
        return wait_until(lambda: self.count(prefix) >= count or self.process.poll() is not None, seconds) \
            and self.count(prefix) >= count

    def sample(self):
        """(resident KiB, open files, threads, recording buffer bytes)."""
        pid = self.process.pid
        with open(f"/proc/{pid}/status") as status:
            rss = next(int(line.split()[1]) for line in status if line.startswith("VmRSS:"))
        buffer = self.home / "cache" / "Kolvena" / "buffer.tmp"
        return (rss, len(os.listdir(f"/proc/{pid}/fd")), len(os.listdir(f"/proc/{pid}/task")),
                buffer.stat().st_size if buffer.exists() else 0)

    def anonymous_kib(self):
        """The player's resident anonymous memory (the heap, not mapped files' pages), 0 once it ended."""
        try:
            with open(f"/proc/{self.process.pid}/status") as status:
                return next(int(line.split()[1]) for line in status if line.startswith("RssAnon:"))
        except (OSError, StopIteration):
            return 0

    def interrupt(self):
        """Ctrl-C: (exit code, seconds to the end, highest resident anonymous KiB meanwhile, looked at every
        5 ms: what saving a recording at the stop takes)."""
        start = time.monotonic()
        highest = self.anonymous_kib()
        self.process.send_signal(signal.SIGINT)
        while self.process.poll() is None and time.monotonic() - start < 60:
            highest = max(highest, self.anonymous_kib())
            time.sleep(0.005)
        code = self.process.wait(1)
        self.reader.join(10)
        return code, time.monotonic() - start, highest

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()


def stop(process):
    if process is not None and process.poll() is None:
        process.terminate()
        try:
            process.wait(10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def decode_errors(path: pathlib.Path) -> str:
    return subprocess.run(["ffmpeg", "-v", "error", "-i", str(path), "-f", "null", "-"],
                          capture_output=True, text=True).stderr.strip()


def describe(sample):
    rss, files, threads, buffer = sample
    return f"RSS {rss / 1024:6.1f} MiB, {files} open files, {threads} threads, buffer {buffer / 1024:7.1f} KiB"


def run_restarts(args, folder: pathlib.Path):
    port = free_port()
    configuration = write_icecast_configuration(folder, port)
    source = folder / "music.mp3"
    subprocess.run(["ffmpeg", "-loglevel", "error", "-f", "lavfi", "-i", "sine=frequency=330:duration=20",
                    "-ac", "2", "-c:a", "libmp3lame", "-b:a", "128k", str(source)], check=True)
    mount = f"http://127.0.0.1:{port}/live.mp3"
    icecast = feeder = player = None

    def start_server():
        # The port may still be held for a while by the server that just ended: Icecast then gives up at
        # once (or its source cannot connect), and both are started again.
        nonlocal icecast, feeder
        deadline = time.monotonic() + 90
        while True:
            icecast = subprocess.Popen(["icecast2", "-c", str(configuration)], stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL)
            if wait_until(lambda: icecast.poll() is not None or admin(port, "/admin/stats") is not None, 15):
                feeder = subprocess.Popen(
                    ["ffmpeg", "-loglevel", "quiet", "-re", "-stream_loop", "-1", "-i", str(source), "-c",
                     "copy", "-f", "mp3", "-content_type", "audio/mpeg", "-ice_name", "Ice FM",
                     f"icecast://source:src@127.0.0.1:{port}/live.mp3"], stdin=subprocess.DEVNULL)
                if wait_until(lambda: feeder.poll() is not None or mount_is_live(port), 15) and \
                        mount_is_live(port):
                    return
            stop(feeder)
            stop(icecast)
            if time.monotonic() > deadline:
                raise RuntimeError("Icecast and its source did not start")
            time.sleep(1)

    try:
        start_server()
        player = Player(args.cli, ["--url", mount, "--record", "2"], folder,
                        {"KOLVENA_AUDIO_OUTPUT": "null", "KOLVENA_TEST_RECONNECT_STEP_MS": "100"})
        if not player.wait_for("rePlaying"):
            raise RuntimeError("the player did not start: " + " | ".join(player.lines))
        samples = [(0, player.sample())]
        started = time.monotonic()
        for round_number in range(1, args.count + 1):
            title = f"Artist - Track {round_number}"
            admin(port, "/admin/metadata?mount=/live.mp3&mode=updinfo&song=" + urllib.parse.quote(title))
            if not player.wait_for("reTitleChanged " + title, seconds=30):
                raise RuntimeError(f"round {round_number}: the title did not come")
            time.sleep(1)
            stop(feeder)
            stop(icecast)
            start_server()
            if not player.wait_for("reLinkState 1", round_number, seconds=60):
                raise RuntimeError(f"round {round_number}: no reconnection: " + " | ".join(player.lines[-8:]))
            if round_number % 10 == 0:
                samples.append((round_number, player.sample()))
                print(f"round {round_number:3}: {describe(samples[-1][1])}", flush=True)
        admin(port, "/admin/metadata?mount=/live.mp3&mode=updinfo&song=" + urllib.parse.quote("Artist - Last"))
        player.wait_for("reTitleChanged Artist - Last", seconds=30)
        code, seconds, _ = player.interrupt()
        elapsed = time.monotonic() - started
        saved = sorted((player.home / "Music").rglob("*.mp3"))
        damaged = [path.name for path in saved if decode_errors(path)]
        tracks = [path for path in saved if path.name.startswith("Artist - Track ")]
        print(f"{args.count} restarts of Icecast in {elapsed:.0f} s: {player.count('reLinkState 1')} reconnections, "
              f"{player.count('reReconnectAttempt')} attempts, {player.count('reError')} errors; "
              f"Ctrl-C ended the player in {seconds:.2f} s with exit code {code}")
        print(f"saved {len(saved)} files, {len(tracks)} of them 'Artist - Track N', "
              f"{len(damaged)} with decoding errors {damaged[:5]}")
        first, last = samples[0][1], samples[-1][1]
        print(f"start: {describe(first)}\nend:   {describe(last)}")
    finally:
        if player is not None:
            player.kill()
        stop(feeder)
        stop(icecast)


def admin(port, path_and_query):
    request = urllib.request.Request(f"http://127.0.0.1:{port}{path_and_query}")
    request.add_header("Authorization", "Basic YWRtaW46YWRt")  # admin:adm
    try:
        return urllib.request.urlopen(request, timeout=2).read()
    except OSError:
        return None


def run_accelerated(args, folder: pathlib.Path):
    root = folder / "root"
    (root / "streams").mkdir(parents=True)
    subprocess.run(["ffmpeg", "-loglevel", "error", "-f", "lavfi", "-i", "sine=frequency=440:duration=60",
                    "-ac", "2", "-c:a", "libmp3lame", "-b:a", "128k", "-write_xing", "0", "-id3v2_version", "0",
                    str(root / "streams" / "tone.mp3")], check=True)
    port_file = folder / "port"
    server = subprocess.Popen([sys.executable, str(SOURCE_ROOT / "tools/fixture_server/fixture_server.py"),
                               "--root", str(root), "--port-file", str(port_file),
                               "--max-seconds", str(args.hours * 3600)])
    player = None
    seconds_per_title = args.title_seconds
    saved = 0
    try:
        if not wait_until(port_file.exists, 15):
            raise RuntimeError("the fixture server did not start")
        port = int(port_file.read_text())
        url = (f"http://127.0.0.1:{port}/stream/tone.mp3?pace=none&br=128&titleeach=1&"
               f"metaint={16000 * seconds_per_title}&title=0:Artist%20-%20Track")
        recording = ["--record", str(args.record)] if args.record else []
        player = Player(args.cli, ["--url", url, *recording], folder, {"KOLVENA_AUDIO_OUTPUT": "null-unpaced"})
        started = time.monotonic()
        target = args.hours * 3600 // seconds_per_title
        hour = 3600 // seconds_per_title
        rows, samples = [], []
        while player.count("reTitleChanged") < target:
            if player.process.poll() is not None:
                raise RuntimeError("the player ended: " + " | ".join(player.lines[-8:]))
            time.sleep(2)
            saved += remove_saved_files(player.home / "Music")
            titles = player.count("reTitleChanged")
            samples.append((titles, player.sample()))
            if titles >= (len(rows) + 1) * hour:
                rows.append((titles * seconds_per_title / 3600, time.monotonic() - started, samples[-1][1]))
                audio_hours, wall, sample = rows[-1]
                print(f"{audio_hours:5.1f} h of audio after {wall:6.0f} s: {describe(sample)}", flush=True)
        anonymous_before = player.anonymous_kib()
        code, interrupt, anonymous_at_stop = player.interrupt()
        if args.record == 3:
            stretch = [path for path in (player.home / "Music").rglob("*.mp3") if path.is_file()]
            errors = [decode_errors(path) for path in stretch]
            print(f"the stretch saved at the stop: {sum(path.stat().st_size for path in stretch) / 1e6:.1f} MB in "
                  f"{len(stretch)} file(s), decode errors: {[error for error in errors if error] or 'none'}; "
                  f"anonymous memory {anonymous_before / 1024:.1f} MiB before the stop, at most "
                  f"{anonymous_at_stop / 1024:.1f} MiB while saving")
        after_first_hour = [sample for titles, sample in samples if titles >= hour]
        resident = [sample[0] for sample in after_first_hour]
        print(f"{args.hours} h of audio in {time.monotonic() - started:.0f} s; "
              f"{player.count('reTitleChanged')} titles, {player.count('reLinkState 0')} stalls, "
              f"{player.count('reError')} errors; {saved + remove_saved_files(player.home / 'Music')} files "
              f"saved; Ctrl-C: exit code {code} in {interrupt:.2f} s")
        print(f"after the first hour: RSS {min(resident) / 1024:.1f} to {max(resident) / 1024:.1f} MiB "
              f"(spread {(max(resident) - min(resident)) / 1024:.2f} MiB); open files "
              f"{sorted({sample[1] for sample in after_first_hour})}; threads "
              f"{sorted({sample[2] for sample in after_first_hour})}; buffer at most "
              f"{max(sample[3] for sample in after_first_hour) / 1024:.0f} KiB")
    finally:
        if player is not None:
            player.kill()
        stop(server)


def remove_saved_files(music: pathlib.Path) -> int:
    """Removes the recordings the player has finished (a file being written still has its temporary
    name); returns how many."""
    finished = [path for path in music.rglob("*.mp3") if path.is_file()]
    for path in finished:
        path.unlink()
    return len(finished)


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--cli", required=True)
    commands = parser.add_subparsers(dest="command", required=True)
    commands.add_parser("restarts").add_argument("--count", type=int, default=100)
    accelerated = commands.add_parser("accelerated")
    accelerated.add_argument("--hours", type=int, default=24)
    accelerated.add_argument("--title-seconds", type=int, default=10)
    accelerated.add_argument("--record", type=int, choices=(1, 2, 3))
    args = parser.parse_args()
    folder = pathlib.Path(tempfile.mkdtemp(prefix="kolvena-long-"))
    os.chmod(folder, 0o755)
    try:
        (run_restarts if args.command == "restarts" else run_accelerated)(args, folder)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()

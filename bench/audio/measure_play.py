#!/usr/bin/env python3
"""Measures `kolvena-cli play` against a loopback Icecast 2 server, beside `ffmpeg -f null`.

    measure_play.py --cli BUILD/bin/kolvena-cli [--seconds 60] [--runs 3] [--first-sound-runs 11]
                    [--growth-minutes 30]

Starts icecast2 on 127.0.0.1 with its own configuration in a temporary folder, feeds it a 128 kbps MP3
with ffmpeg in real time, and for each run reports, for the player (null output) and for
`ffmpeg -i URL -t SECONDS -f null -`: CPU seconds (user + system, from wait4) and peak resident memory;
and for the player, in a short run with the file output, the time to the first decoded bytes in its output
file from its start and from the play request (its first event line), and from the play request to
rePlaying. Then, for the first sound, the time from the process start to the first non-silent sample:
the player's file output into a pipe (`KOLVENA_AUDIO_OUTPUT=file:FIFO`) beside
`ffmpeg -f mp3 -i URL -f s16le -` (--first-sound-runs times each). Prints medians. Everything it starts,
it stops.
"""
import argparse
import array
import os
import pathlib
import pwd
import shutil
import socket
import statistics
import subprocess
import tempfile
import time
import urllib.request


def free_port() -> int:
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_until(condition, seconds: float) -> bool:
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(0.05)
    return False


def mount_is_live(port: int) -> bool:
    try:
        request = urllib.request.Request(f"http://127.0.0.1:{port}/admin/stats")
        request.add_header("Authorization", "Basic YWRtaW46YWRt")  # admin:adm
        return b"live.mp3" in urllib.request.urlopen(request, timeout=1).read()
    except OSError:
        return False


def run_measured(command, env=None, first_output: pathlib.Path = None, log: pathlib.Path = None):
    """Runs the command to its end; returns (cpu seconds, peak RSS MiB, seconds from the start to the first
    byte in first_output, seconds from the start to the first line in the log)."""
    start = time.monotonic()
    with open(log or os.devnull, "wb") as out:
        process = subprocess.Popen(command, env=env, stdout=out, stderr=subprocess.DEVNULL)
        first = first_line = None
        while first_output is not None and first is None and process.poll() is None:
            now = time.monotonic() - start
            if first_line is None and log.stat().st_size > 0:
                first_line = now
            if first_output.exists() and first_output.stat().st_size > 0:
                first = now
            time.sleep(0.002)
        _, status, usage = os.wait4(process.pid, 0)
    if status != 0:
        raise RuntimeError(f"{command[0]} ended with status {status}")
    return usage.ru_utime + usage.ru_stime, usage.ru_maxrss / 1024, first, first_line


def measure_runs(args, url: str, folder: pathlib.Path) -> None:
    player, reference, playing = [], [], []
    for run in range(args.runs):
        # CPU and memory with the null output; the first sound in a short run with the file output.
        null = dict(os.environ, KOLVENA_AUDIO_OUTPUT="null")
        cpu, rss, _, _ = run_measured([args.cli, "play", "--url", url, "--seconds", str(args.seconds)], null)
        output = folder / f"out{run}.pcm"
        log = folder / f"events{run}.txt"
        env = dict(os.environ, KOLVENA_AUDIO_OUTPUT=f"file:{output}")
        # The first event line is printed at the play request.
        _, _, first, request = run_measured([args.cli, "play", "--url", url, "--seconds", "3", "--timestamps"],
                                            env, output, log)
        player.append((cpu, rss, first, first - request))
        playing.append(next(int(line.split()[0]) for line in log.read_text().splitlines()
                            if line.split()[1:2] == ["rePlaying"]) / 1000)
        reference.append(run_measured(["ffmpeg", "-loglevel", "error", "-i", url, "-t", str(args.seconds),
                                       "-f", "null", "-"]))
    median = lambda rows, i: statistics.median(row[i] for row in rows)
    print(f"{args.seconds} s of a 128 kbps MP3 stream from Icecast 2 on loopback, median of {args.runs}:")
    print(f"  kolvena-cli play: CPU {median(player, 0):.3f} s, peak RSS {median(player, 1):.1f} MiB, "
          f"first decoded sound {median(player, 2):.3f} s after the process started and "
          f"{median(player, 3):.3f} s after the play request; "
          f"playing {statistics.median(playing):.3f} s after the play request")
    print(f"  ffmpeg -f null:   CPU {median(reference, 0):.3f} s, peak RSS {median(reference, 1):.1f} MiB")
    print(f"  CPU ratio: {median(player, 0) / median(reference, 0):.2f}")


def first_sound(command, env, fifo: pathlib.Path = None) -> float:
    """Seconds from starting the command to the first non-silent 16-bit sample it writes (into fifo, or
    to its standard output); the command is stopped then."""
    start = time.monotonic()
    process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL if fifo else subprocess.PIPE,
                               stderr=subprocess.DEVNULL)
    try:
        with (open(fifo, "rb", buffering=0) if fifo else process.stdout) as source:
            pending = b""
            while True:
                data = source.read(4096)
                if not data:
                    raise RuntimeError(f"{command[0]} wrote no sound")
                pending += data
                whole = len(pending) - len(pending) % 2
                samples = array.array("h", pending[:whole])
                if any(abs(sample) > 64 for sample in samples):
                    return time.monotonic() - start
                pending = pending[whole:]
    finally:
        process.terminate()
        process.wait(10)


def first_body_byte(port: int) -> float:
    """Seconds from connecting to the server's first byte of audio: what no player can beat."""
    start = time.monotonic()
    with socket.create_connection(("127.0.0.1", port)) as connection:
        connection.sendall(b"GET /live.mp3 HTTP/1.0\r\n\r\n")
        received = b""
        while b"\r\n\r\n" not in received or received.endswith(b"\r\n\r\n"):
            data = connection.recv(65536)
            if not data:
                raise RuntimeError("the server sent no audio")
            received += data
    return time.monotonic() - start


def measure_first_sound(args, url: str, port: int, folder: pathlib.Path) -> None:
    player, reference, server = [], [], []
    fifo = folder / "sound.fifo"
    os.mkfifo(fifo)
    for _ in range(args.first_sound_runs):
        env = dict(os.environ, KOLVENA_AUDIO_OUTPUT=f"file:{fifo}")
        player.append(first_sound([args.cli, "play", "--url", url, "--seconds", "5"], env, fifo))
        reference.append(first_sound(["ffmpeg", "-loglevel", "error", "-f", "mp3", "-i", url, "-f", "s16le",
                                      "-ac", "2", "-ar", "44100", "-"], None))
        server.append(first_body_byte(port))
    print(f"First non-silent sample after the process started, median of {args.first_sound_runs} "
          f"(min, max):")
    for name, times in (("kolvena-cli play (file: into a pipe)", player), ("ffmpeg -f mp3", reference),
                        ("the server's first audio byte (a bare socket, from connecting)", server)):
        print(f"  {name}: {statistics.median(times):.3f} s ({min(times):.3f}, {max(times):.3f})")


def resident_kib(pid: int) -> int:
    with open(f"/proc/{pid}/status") as status:
        return next(int(line.split()[1]) for line in status if line.startswith("VmRSS:"))


def measure_growth(cli: str, url: str, minutes: int) -> None:
    """Plays for the given minutes with the null output and samples the resident memory every 10 s."""
    env = dict(os.environ, KOLVENA_AUDIO_OUTPUT="null")
    process = subprocess.Popen([cli, "play", "--url", url, "--seconds", str(minutes * 60)], env=env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    samples = []
    try:
        for _ in range(minutes * 6):
            time.sleep(10)
            if process.poll() is not None:
                break
            samples.append(resident_kib(process.pid))
    finally:
        process.wait(minutes * 60 + 30)
    if len(samples) < 7:
        raise RuntimeError("the player ended before a minute had passed")
    print(f"{minutes} min of play: resident {samples[5] / 1024:.1f} MiB after 1 min, "
          f"{samples[-1] / 1024:.1f} MiB at the end, largest {max(samples) / 1024:.1f} MiB; "
          f"growth after the first minute {(samples[-1] - samples[5]) / 1024:+.1f} MiB")
    print("  every 5 min (MiB): " + " ".join(f"{kib / 1024:.1f}" for kib in samples[5::30]))


def write_icecast_configuration(folder: pathlib.Path, port: int) -> pathlib.Path:
    """folder/icecast.xml for a server on 127.0.0.1:port (source password "src", admin "admin:adm") that
    logs into folder."""
    security = ""
    if os.geteuid() == 0:  # icecast2 refuses root: it drops to its own user, which must write the logs
        user = pwd.getpwnam("icecast2")
        os.chown(folder, user.pw_uid, user.pw_gid)
        security = ("<security><chroot>0</chroot><changeowner><user>icecast2</user>"
                    "<group>icecast</group></changeowner></security>")
    configuration = folder / "icecast.xml"
    configuration.write_text(
        "<icecast><limits><sources>2</sources><burst-size>65536</burst-size></limits>"
        "<authentication><source-password>src</source-password><admin-user>admin</admin-user>"
        "<admin-password>adm</admin-password></authentication><hostname>127.0.0.1</hostname>"
        f"<listen-socket><port>{port}</port><bind-address>127.0.0.1</bind-address></listen-socket>"
        f"<paths><basedir>/usr/share/icecast2</basedir><logdir>{folder}</logdir>"
        "<webroot>/usr/share/icecast2/web</webroot><adminroot>/usr/share/icecast2/admin</adminroot></paths>"
        f"<logging><errorlog>error.log</errorlog><loglevel>2</loglevel></logging>{security}</icecast>")
    return configuration


def main() -> None:
    parser = argparse.ArgumentParser()
    parser.add_argument("--cli", required=True)
    parser.add_argument("--seconds", type=int, default=60)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--first-sound-runs", type=int, default=0,
                        help="also measure the time to the first non-silent sample this many times")
    parser.add_argument("--growth-minutes", type=int, default=0,
                        help="also play this long and report how the resident memory grows")
    args = parser.parse_args()

    folder = pathlib.Path(tempfile.mkdtemp(prefix="kolvena-bench-"))
    os.chmod(folder, 0o755)
    port = free_port()
    write_icecast_configuration(folder, port)
    source = folder / "music.mp3"
    subprocess.run(["ffmpeg", "-loglevel", "error", "-f", "lavfi", "-i",
                    "aevalsrc=0.3*sin(2*PI*(220+110*floor(t/7))*t):s=44100:d=90", "-ac", "2",
                    "-c:a", "libmp3lame", "-b:a", "128k", str(source)], check=True)
    icecast = subprocess.Popen(["icecast2", "-c", str(folder / "icecast.xml")],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    feeder = None
    try:
        feeder = subprocess.Popen(
            ["ffmpeg", "-loglevel", "error", "-re", "-stream_loop", "-1", "-i", str(source), "-c", "copy",
             "-f", "mp3", "-content_type", "audio/mpeg", f"icecast://source:src@127.0.0.1:{port}/live.mp3"])
        if not wait_until(lambda: mount_is_live(port), 15):
            raise RuntimeError("the Icecast mount did not come up")
        time.sleep(5)  # a full burst is waiting for every listener
        url = f"http://127.0.0.1:{port}/live.mp3"
        if args.runs > 0:
            measure_runs(args, url, folder)
        if args.first_sound_runs > 0:
            measure_first_sound(args, url, port, folder)
        if args.growth_minutes > 0:
            measure_growth(args.cli, url, args.growth_minutes)
    finally:
        for process in (feeder, icecast):
            if process is not None:
                process.terminate()
                try:
                    process.wait(10)
                except subprocess.TimeoutExpired:
                    process.kill()
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()

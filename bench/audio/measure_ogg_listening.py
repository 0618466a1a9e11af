#!/usr/bin/env python3
"""Whole-process CPU of plain listening to an Ogg Vorbis stream, beside ffmpeg decoding the same stream.

    measure_ogg_listening.py --cli BUILD/bin/kolvena-cli [--seconds 20] [--runs 3]

Makes 60 s of pink noise as a 96 kbit/s Ogg Vorbis file, serves it in a loop at real-time pace with an
ICY title from the project's fixture server on 127.0.0.1, and runs in turn `kolvena-cli play --url URL
--seconds SECONDS` (null output, a private XDG environment, no recording) and `ffmpeg -i URL -t SECONDS
-f null -`, one warm-up pair first. For each it takes the CPU seconds (user + system of the process and
the children it waited for, from wait4: LAME counts in the player's) and prints the medians and the
median of the pair-by-pair ratios. Everything it starts, it stops.
"""
import argparse
import os
import pathlib
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = pathlib.Path(__file__).resolve().parents[2]


def cpu_seconds(command, env) -> float:
    process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(process.pid, 0)
    if status != 0:
        raise RuntimeError(f"{command[0]} ended with status {status}")
    return usage.ru_utime + usage.ru_stime


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--cli", required=True)
    parser.add_argument("--seconds", type=int, default=20)
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as work:
        work = pathlib.Path(work)
        (work / "root/streams").mkdir(parents=True)
        subprocess.run(["ffmpeg", "-v", "error", "-f", "lavfi", "-i", "anoisesrc=color=pink:amplitude=0.3:seed=7",
                        "-t", "60", "-ac", "2", "-ar", "44100", "-c:a", "libvorbis", "-b:a", "96k",
                        str(work / "root/streams/music.ogg")], check=True)
        server = subprocess.Popen([sys.executable, str(ROOT / "tools/fixture_server/fixture_server.py"),
                                   "--root", str(work / "root"), "--port-file", str(work / "port"),
                                   "--max-seconds", "3600"])
        try:
            deadline = time.monotonic() + 10
            while not (work / "port").exists() and time.monotonic() < deadline:
                time.sleep(0.05)
            port = (work / "port").read_text().strip()
            url = f"http://127.0.0.1:{port}/stream/music.ogg?metaint=8000&title=0:Artist%20-%20Title&name=Ogg%20FM"
            home = work / "home"
            env = dict(os.environ, KOLVENA_AUDIO_OUTPUT="null", HOME=str(home),
                       XDG_CONFIG_HOME=str(home / "config"), XDG_DATA_HOME=str(home / "data"),
                       XDG_CACHE_HOME=str(home / "cache"), XDG_MUSIC_DIR=str(home / "music"))
            player = [args.cli, "play", "--url", url, "--seconds", str(args.seconds)]
            reference = ["ffmpeg", "-v", "quiet", "-i", url, "-t", str(args.seconds), "-f", "null", "-"]
            players, references = [], []
            for run in range(args.runs + 1):
                pair = cpu_seconds(player, env), cpu_seconds(reference, env)
                if run > 0:
                    players.append(pair[0])
                    references.append(pair[1])
        finally:
            server.terminate()
            server.wait()
    print(f"kolvena-cli play: {statistics.median(players):.3f} s CPU (runs: {players})")
    print(f"ffmpeg decode:    {statistics.median(references):.3f} s CPU (runs: {references})")
    print(f"ratio:            {statistics.median(p / r for p, r in zip(players, references)):.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())

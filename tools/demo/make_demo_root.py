#!/usr/bin/env python3
"""Prepares the fixture server's folder for the demo: the catalogue documents the program ships,
a PLS playlist for every demo station, and MP3 streams with changing track titles made by ffmpeg.

    make_demo_root.py --data BIN/Data --out DIR

Stations play one of three programmes (by identifier), at each bitrate the catalogue lists for them.
"""
import argparse
import json
import pathlib
import shutil
import subprocess
import urllib.parse

ID_MASK = 0x5A3C96
PROGRAMMES = [
    # (artist - title of each 20-second track, base frequency of its tone)
    [("Nordlicht Ensemble - Morning Glow", 220), ("Ana Ruiz - Ciudad", 247), ("Kolvena Trio - Polar Night", 262)],
    [("Дмитрий Ветров - Белые ночи", 294), ("The Quiet Harbour - Tidewater", 330), ("Mira Sol - Solstice", 349)],
    [("Lumen Drive - Neon Roads", 392), ("Ирина Лес - Тишина", 440), ("Paulo Serra - Maré Alta", 494)],
]
TRACK_SECONDS = 20


def make_stream(out: pathlib.Path, programme: int, bitrate: int) -> str:
    name = f"programme{programme}_{bitrate}.mp3"
    target = out / "streams" / name
    if not target.exists():
        tracks = PROGRAMMES[programme]
        frequencies = "+".join(
            f"between(t,{i * TRACK_SECONDS},{(i + 1) * TRACK_SECONDS})*{f}" for i, (_, f) in enumerate(tracks))
        expression = f"0.25*sin(2*PI*({frequencies})*t)*(0.6+0.4*sin(2*PI*t/2))".replace(",", "\\,")
        duration = TRACK_SECONDS * len(tracks)
        subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                        f"aevalsrc={expression}:s=44100:d={duration}", "-ac", "2", "-c:a", "libmp3lame",
                        "-b:a", f"{bitrate}k", str(target)], check=True)
        bytes_per_second = bitrate * 1000 // 8
        titles = [{"at": i * TRACK_SECONDS * bytes_per_second, "title": title}
                  for i, (title, _) in enumerate(tracks)]
        (out / "streams" / (name + ".titles.json")).write_text(json.dumps(titles, ensure_ascii=False), "utf-8")
    return name


def write_playlist(out: pathlib.Path, station: dict, streams: list) -> None:
    number = int(station["id"], 16) ^ ID_MASK
    query = urllib.parse.urlencode({"name": station["nm"], "genre": "Kolvena demo"})
    lines = ["[playlist]", f"NumberOfEntries={len(streams)}"]
    for i, (bitrate, stream) in enumerate(streams, start=1):
        lines += [f"File{i}={{base}}/stream/{stream}?{query}", f"Title{i}={station['nm']}", f"Bitrate{i}={bitrate}"]
    lines.append("Version=2")
    (out / "pls" / str(number)).write_text("\r\n".join(lines) + "\r\n", "utf-8")


def main() -> None:
    parser = argparse.ArgumentParser()
    parser.add_argument("--data", required=True, type=pathlib.Path)
    parser.add_argument("--out", required=True, type=pathlib.Path)
    args = parser.parse_args()
    demo = args.data / "demo"
    for folder in ("catalogue", "pls", "streams", "updates"):
        (args.out / folder).mkdir(parents=True, exist_ok=True)
    shutil.copyfile(demo / "convert.json", args.out / "catalogue" / "stations.txt")
    shutil.copyfile(demo / "country.json", args.out / "catalogue" / "country.json")
    shutil.copyfile(demo / "genre.json", args.out / "catalogue" / "genre.json")
    # The update site offers the demo's own version: the update check finds nothing newer.
    (args.out / "updates" / "59.txt").write_bytes(b"1.0.0.0\r\n\r\n")
    for line in (demo / "convert.json").read_text("utf-8").splitlines():
        station = json.loads(line)
        programme = (int(station["id"], 16) ^ ID_MASK) % len(PROGRAMMES)
        bitrates = [int(b) for b in station["btr"].split()]
        write_playlist(args.out, station, [(b, make_stream(args.out, programme, b)) for b in bitrates])


if __name__ == "__main__":
    main()

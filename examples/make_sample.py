#!/usr/bin/env python3
"""Writes examples/cq2026.txt: a sample contest log in the narrow layout.

A weekend of a domestic contest: a few hundred contacts on six bands, remark
lines, portable stations, repeats marked with 0 points (as logging programs
mark dupes) and a few repeats the operator did not mark. Seeded, so the file
is the same every time.
"""
import random

rng = random.Random(2026)
prefixes = ["JA", "JH", "JR", "JE", "JF", "JG", "JI", "JJ", "JK", "JL", "JM", "JN", "JO", "JP",
            "7K", "7L", "7M", "7N", "7J", "8J", "8N"]
letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ"


def callsign():
    suffix_len = 2 if rng.random() < 0.3 else 3
    return (rng.choice(prefixes) + str(rng.randrange(10)) +
            "".join(rng.choice(letters) for _ in range(suffix_len)))


stations = [callsign() for _ in range(170)]
portable = {c: "/" + rng.choice(["1", "2", "3", "P", "QRP", "0"]) for c in rng.sample(stations, 14)}
bands = ["3.5", "7", "7", "14", "21", "28", "50"]


def line(day, hhmm, call, band, points):
    exch = "%02d%s" % (rng.randrange(1, 48), rng.choice("HMLP"))
    return "%-4d%-4d%04d %-15s599 %-6s    599 %-6s      %-10s%d\n" % (
        12, day, hhmm, call, "10M", exch, band, points)


out = ["; CQ TEST 2026  operator JA1ZLO  single op all band\n",
       "; mm  dd  time call           snt mine    rcv his        band      pts\n"]
worked = set()
minute = 21 * 60
for n in range(340):
    minute += rng.randrange(0, 4)
    day = 20 if minute < 24 * 60 else 21
    hhmm = (minute // 60 % 24) * 100 + minute % 60
    if n % 60 == 30:
        out.append("m QSY, band change at %04d\n" % hhmm)
    call = rng.choice(stations)
    band = rng.choice(bands)
    shown = call + portable.get(call, "")
    points = 1
    if (call, band) in worked:
        points = 0 if rng.random() < 0.8 else 1  # most repeats marked, a few missed
    worked.add((call, band))
    out.append(line(day, hhmm, shown, band, points))
out.append("; end of log\n")

with open(__file__.rsplit("/", 1)[0] + "/cq2026.txt", "w", newline="\r\n") as f:
    f.write("".join(out))

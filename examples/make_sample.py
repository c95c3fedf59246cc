#!/usr/bin/env python3
"""Writes examples/cq2026.txt: a sample contest log in the narrow layout, and
the same contacts as today's loggers export them, cq2026.cbr (Cabrillo 3.0),
cq2026.adi (ADIF) and cq2026.jarl (the JARL electronic log).

A weekend of a domestic contest: a few hundred contacts on six bands, remark
lines, portable stations, repeats marked with 0 points (as logging programs
mark dupes) and a few repeats the operator did not mark. Seeded, so the files
are the same every time. Cabrillo and ADIF have no points: there every contact
counts, the repeats too; so it does in the JARL log, where each is worth 1.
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
contacts = []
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
    contacts.append((day, hhmm, shown, band, out[-1][46:52].strip()))
out.append("; end of log\n")

here = __file__.rsplit("/", 1)[0]
with open(here + "/cq2026.txt", "w", newline="\r\n") as f:
    f.write("".join(out))

# Cabrillo: the frequency in kHz, or the band's word above 30 MHz.
khz = {"3.5": "3535", "7": "7020", "14": "14050", "21": "21050", "28": "28100", "50": "50"}
cbr = ["START-OF-LOG: 3.0\n", "CONTEST: CQ-TEST-2026\n", "CALLSIGN: JA1ZLO\n",
       "CATEGORY-OPERATOR: SINGLE-OP\n", "CATEGORY-BAND: ALL\n", "CATEGORY-MODE: CW\n",
       "CREATED-BY: make_sample.py\n", "NAME: Sample Operator\n",
       "SOAPBOX: the sample log of the fixed-column examples, as Cabrillo\n"]
for day, hhmm, call, band, exch in contacts:
    cbr.append("QSO: %5s CW 2026-12-%02d %04d JA1ZLO        599 10M    %-13s 599 %s\n" %
               (khz[band], day, hhmm, call, exch))
cbr.append("END-OF-LOG:\n")
with open(here + "/cq2026.cbr", "w", newline="\r\n") as f:
    f.write("".join(cbr))

# ADIF: fields in the order a logger writes them, the band by name or by frequency, the
# time with and without seconds.
mhz = {"3.5": "3.535", "7": "7.020", "14": "14.050", "21": "21.050", "28": "28.100", "50": "50.100"}
name = {"3.5": "80m", "7": "40m", "14": "20m", "21": "15m", "28": "10m", "50": "6m"}


def field(tag, value):
    return "<%s:%d>%s" % (tag, len(value), value)


adi = ["Sample log of the fixed-column examples, as ADIF\n", field("ADIF_VER", "3.1.4") + "\n",
       field("PROGRAMID", "make_sample.py") + "\n", "<EOH>\n\n"]
for n, (day, hhmm, call, band, exch) in enumerate(contacts):
    date = field("QSO_DATE", "202612%02d" % day)
    time = field("TIME_ON", "%04d" % hhmm if n % 2 else "%04d00" % hhmm)
    where = field("BAND", name[band]) if n % 3 else field("FREQ", mhz[band])
    sent = field("RST_SENT", "599") + " " + field("STX_STRING", "10M")
    if n % 2:
        adi.append("%s %s %s %s %s %s %s %s <EOR>\n" % (field("CALL", call), date, time, where,
                                                         field("MODE", "CW"), sent, field("RST_RCVD", "599"),
                                                         field("SRX_STRING", exch)))
    else:
        adi.append("%s %s %s\n%s %s %s %s %s <eor>\n" % (date.lower(), time, where, field("call", call),
                                                          field("RST_RCVD", "599"), field("srx_string", exch),
                                                          field("mode", "CW"), sent))
with open(here + "/cq2026.adi", "w", newline="\r\n") as f:
    f.write("".join(adi))

# The JARL electronic log (R2.1): a summary sheet, then the log sheet with its heading line,
# the band in MHz as the reports name it, in Shift-JIS as Japanese loggers write it.
jarl = ["<SUMMARYSHEET VERSION=R2.1>\n", "<CONTESTNAME>CQ TEST 2026</CONTESTNAME>\n",
        "<CATEGORYCODE>CMA</CATEGORYCODE>\n", "<CALLSIGN>JA1ZLO</CALLSIGN>\n",
        "<NAME>\u898b\u672c \u592a\u90ce</NAME>\n", "</SUMMARYSHEET>\n", "<LOGSHEET TYPE=make_sample.py>\n",
        "DATE (JST) TIME   BAND MODE  CALLSIGN      SENTNo      RCVNo       MULTI  PTS\n"]
for day, hhmm, call, band, exch in contacts:
    jarl.append("2026-12-%02d %02d:%02d %-4s CW    %-13s 599 10M     599 %-7s %-6s 1\n" %
                (day, hhmm // 100, hhmm % 100, band, call, exch, exch))
jarl.append("</LOGSHEET>\n")
with open(here + "/cq2026.jarl", "w", newline="\r\n", encoding="shift_jis") as f:
    f.write("".join(jarl))

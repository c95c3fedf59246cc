#!/usr/bin/env python3
"""The pages in a real browser (headless Chromium): what each mode's page shows
of every band is its text report, a hostile log's markup shows as text and runs
nothing, the printed page puts each band on a page of its own, and a screenshot
of each mode's page at 1280 and 400 pixels wide is kept beside the build.

    tests/browser_test.py PROGRAM OUT-DIR

Exits 77 (a skip, as CTest is told) where no Chromium is found: never a pass.
Chromium is the TORVAK_CHROMIUM setting, or chromium on PATH.
"""
import html
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

SKIP = 77
SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SAMPLE = os.path.join(SOURCE, "examples", "cq2026.txt")

failures = []


def check(ok, what):
    print(("ok: " if ok else "FAILED: ") + what)
    if not ok:
        failures.append(what)


def find_chromium():
    named = os.environ.get("TORVAK_CHROMIUM")
    if named:
        return shutil.which(named) or (named if os.access(named, os.X_OK) else None)
    for name in ("chromium", "chromium-browser", "google-chrome"):
        if shutil.which(name):
            return shutil.which(name)
    return None


def chromium(browser, profile, *args):
    flags = [browser, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
             "--disable-background-networking", "--disable-component-update", "--disable-sync",
             "--user-data-dir=" + profile]
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        flags.append("--no-sandbox")  # Chromium will not start as root without it
    return subprocess.run(flags + list(args), capture_output=True, timeout=120)


def run(program, mode, args, cwd, stdin=None):
    """The program under a mode's name, in cwd; (status, stdout, stderr)."""
    exe = os.path.join(cwd, mode)
    if not os.path.exists(exe):
        os.symlink(program, exe)
    with open(stdin or os.devnull, "rb") as given:
        r = subprocess.run([exe] + args, cwd=cwd, stdin=given, capture_output=True,
                           env=dict(os.environ, LC_ALL="C"))
    return r.returncode, r.stdout, r.stderr


def text_of(report_bytes):
    return report_bytes.decode("shift_jis", errors="replace").replace("\r\n", "\n")


# A page of the test's own that loads the program's page in a frame and writes what the
# browser shows of each section (innerText), and how many script elements the page has,
# into its own DOM, which --dump-dom prints.
PROBE = """<!DOCTYPE html><html><head><meta charset="utf-8"><title>probe</title></head><body>
<iframe id="page" src="%s" style="width:1280px;height:800px"></iframe><pre id="out"></pre>
<script>
window.addEventListener("load", () => {
  const d = document.getElementById("page").contentDocument;
  // Blocks out of view are not laid out, and show no text until they come into it: here
  // every block is shown, as a reader scrolling the page would see it.
  d.head.insertAdjacentHTML("beforeend", "<style>*{content-visibility:visible!important}</style>");
  const sections = {};
  for (const s of d.querySelectorAll("section.part")) {
    const text = s.querySelectorAll(".sheet pre, .log pre");
    sections[s.id] = [...text].map(p => p.innerText).join("");
  }
  document.getElementById("out").textContent = JSON.stringify({
    sections: sections, scripts: d.querySelectorAll("script").length,
    title: document.title, bodyText: d.body.innerText});
});
</script></body></html>"""


def shown(browser, profile, work, page):
    probe = os.path.join(work, "probe-" + os.path.basename(page) + ".html")
    with open(probe, "w", encoding="utf-8") as f:
        f.write(PROBE % os.path.basename(page))
    r = chromium(browser, profile, "--allow-file-access-from-files", "--virtual-time-budget=5000",
                 "--dump-dom", "file://" + probe)
    m = re.search(r'<pre id="out">(.*?)</pre>', r.stdout.decode("utf-8"), re.S)
    if not m or not m.group(1):
        check(False, "the browser showed %s: %s" % (page, r.stderr.decode("utf-8", "replace")[-500:]))
        return None
    return json.loads(html.unescape(m.group(1)))


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    program, out_dir = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    browser = find_chromium()
    if browser is None:
        print("SKIPPED: no Chromium (install Debian's chromium, or set TORVAK_CHROMIUM)")
        return SKIP
    shots = os.path.join(out_dir, "browser")
    shutil.rmtree(shots, ignore_errors=True)
    os.makedirs(shots)
    work = tempfile.mkdtemp(prefix="torvak-browser-")
    profile = os.path.join(work, "profile")
    try:
        return test_pages(program, browser, profile, work, shots)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def test_pages(program, browser, profile, work, shots):
    # The bands by number, each with its name and its report's extension, as the band table has them.
    with open(os.path.join(SOURCE, "src", "index", "bands.h")) as f:
        bands = re.findall(r'^    \{"([^"]+)", "\.([^"]+)",', f.read(), re.M)
    pages = {}
    for mode in ("torvak", "meskar", "veb", "fenro"):
        text_dir, page_dir = os.path.join(work, mode + "-text"), os.path.join(work, mode)
        os.makedirs(text_dir)
        os.makedirs(page_dir)
        for d in (text_dir, page_dir):
            shutil.copy(SAMPLE, d)
        if mode in ("torvak", "meskar"):  # beside the log
            _, _, _ = run(program, mode, ["cq2026"], text_dir)
            status, _, _ = run(program, mode, ["-HTML", "cq2026"], page_dir)
            page = os.path.join(page_dir, "CQ2026.HTM")
        else:  # standard output, as the text goes
            _, text_out, _ = run(program, mode, [], text_dir, stdin=SAMPLE)
            status, page_out, _ = run(program, mode, ["-HTML"], page_dir, stdin=SAMPLE)
            page = os.path.join(page_dir, mode + ".html")
            with open(page, "wb") as f:
                f.write(page_out)
        check(status == 0 and os.path.exists(page), "%s writes its page" % mode)
        pages[mode] = page
        got = shown(browser, profile, page_dir, page)
        if got is None:
            continue
        check(got["scripts"] == 0, "%s: the page has no script" % mode)
        if mode in ("torvak", "meskar"):
            reports = [(band, "CQ2026." + ext) for band, ext in bands
                       if os.path.exists(os.path.join(text_dir, "CQ2026." + ext))]
            for band, name in reports:
                with open(os.path.join(text_dir, name), "rb") as f:
                    text = text_of(f.read())
                showing = got["sections"].get("band-" + band)
                check(showing is not None and showing.rstrip("\n") == text.rstrip("\n"),
                      "%s: the browser shows band %s as its text report %s" % (mode, band, name))
            check(list(got["sections"]) == ["band-" + b for b, _ in reports],
                  "%s: one section a band, in the text's order" % mode)
        elif mode == "veb":
            lines = got["sections"].get("band-ALL", "").rstrip("\n").split("\n")
            check(lines == text_of(text_out).rstrip("\n").split("\n"),
                  "veb: the browser shows the sorted log line for line")
        else:
            calls, shown_calls = [], []
            for block in text_of(text_out).split("\n\n"):
                if block.strip():
                    calls.append(block.split()[2:])
            for key in [k for k in got["sections"] if k.startswith("bands-")]:  # in the page's order
                rows = got["sections"][key].rstrip("\n").split("\n")
                shown_calls.append([r.split()[0] for r in rows])
            check(calls == shown_calls, "fenro: the browser shows each list's stations in order")
        for width in (1280, 400):
            shot = os.path.join(shots, "%s-%d.png" % (mode, width))
            chromium(browser, profile, "--window-size=%d,1600" % width, "--hide-scrollbars",
                     "--screenshot=" + shot, "file://" + page)
            check(os.path.getsize(shot) > 1000 if os.path.exists(shot) else False,
                  "%s: a screenshot %d pixels wide" % (mode, width))

    # Valid HTML, as a validator reads it: the sample's pages, and those of a log with no
    # contact (a page of empty sections and contents) where the text run writes a report;
    # where it writes none, the page run writes none either.
    empty = os.path.join(work, "empty")
    os.makedirs(empty)
    with open(os.path.join(empty, "log.txt"), "wb") as f:
        f.write(b"; no contact at all\r\n")
    for mode in ("torvak", "meskar", "veb", "fenro"):
        _, out, _ = run(program, mode, ["-HTML", "-STDOUT"], empty, stdin=os.path.join(empty, "log.txt"))
        as_text = os.path.join(empty, "text-" + mode)
        os.makedirs(as_text)
        shutil.copy(os.path.join(empty, "log.txt"), as_text)
        run(program, mode, ["log"], as_text)
        if not [n for n in os.listdir(as_text) if n.startswith("LOG.")]:
            check(out == b"", "empty %s: no report as text, and no page" % mode)
            continue
        pages["empty " + mode] = os.path.join(empty, mode + ".html")
        with open(pages["empty " + mode], "wb") as f:
            f.write(out)
    if shutil.which("tidy"):
        for mode, page in pages.items():
            r = subprocess.run(["tidy", "-errors", "-q", page], capture_output=True)
            check(r.returncode == 0, "%s: tidy finds no error %s" % (mode, r.stderr.decode()[:300]))
    else:
        print("SKIPPED: the validator (no tidy); the browser's own parse is tested above")

    hostile(program, browser, profile, work)
    printed(program, browser, profile, work, pages["torvak"])
    cross_pages(program, browser, profile, work)
    print("%d failed" % len(failures))
    return 1 if failures else 0


def hostile(program, browser, profile, work):
    """A log whose remarks and callsigns are markup: shown as text, run never."""
    d = os.path.join(work, "hostile")
    os.makedirs(d)
    lines = [b"; <script>parent.document.title='RAN'</script> & \"quoted\" 'single'",
             b"; <img src=x onerror=\"parent.document.title='RAN'\">",
             "; 日本語のリマーク".encode("shift_jis"),
             b"12  20  0830 JA1ABC         599 10M       599 28H         7         1",
             b"12  20  0831 <i>&\"'JA1Q     599 10M       599 28H         7         1"]
    with open(os.path.join(d, "log.txt"), "wb") as f:
        f.write(b"\r\n".join(lines) + b"\r\n")
    status, out, _ = run(program, "veb", ["-HTML"], d, stdin=os.path.join(d, "log.txt"))
    page = os.path.join(d, "hostile.html")
    with open(page, "wb") as f:
        f.write(out)
    got = shown(browser, profile, d, page)
    if got is None:
        return
    shown_text = got["sections"].get("band-ALL", "")
    check(got["scripts"] == 0 and got["title"] == "probe", "hostile: nothing in the log ran")
    check("<script>parent.document.title='RAN'</script> & \"quoted\" 'single'" in shown_text,
          "hostile: a script, &, and quotes show as text")
    check("<img src=x onerror=" in shown_text, "hostile: a tag shows as text")
    check("日本語のリマーク" in shown_text, "hostile: a Shift-JIS remark shows as Japanese")
    check("<i>&\"'JA1Q" in shown_text, "hostile: a callsign with markup shows as text")


def cross_pages(program, browser, profile, work):
    """torvak-cross --html: the summary and an entrant's page show what the text reports
    say, valid to tidy, and a log's markup shows as text and runs nothing."""
    cross = os.path.join(os.path.dirname(program), "torvak-cross")
    d = os.path.join(work, "cross")
    shutil.copytree(os.path.join(SOURCE, "examples", "contest"), os.path.join(d, "contest"))
    with open(os.path.join(d, "contest", "ja4nop.log"), "wb") as f:
        f.write(b"START-OF-LOG: 3.0\r\nCALLSIGN: JA4NOP\r\n"
                b"QSO: 14031 CW 2026-12-20 2104 JA4NOP 599 <img/src=x/onerror=parent.document.title='RAN'> "
                b"JA1ABC 599 13\r\nEND-OF-LOG:\r\n")
    r = subprocess.run([cross, "--html", "--out", "pages", "contest"], cwd=d, capture_output=True,
                       env=dict(os.environ, LC_ALL="C"))
    check(r.returncode == 0, "torvak-cross --html: status 0 (%s)" % r.stderr.decode("utf-8", "replace")[-300:])
    pages = os.path.join(d, "pages")
    index = shown(browser, profile, pages, os.path.join(pages, "INDEX.HTM"))
    if index is not None:
        text = index["bodyText"]
        check("JA3QQQ" in text and "UNCHECKED" in text and "Total" in text, "cross: the summary shows every entrant")
    bust = shown(browser, profile, pages, os.path.join(pages, "JA3QQQ.HTM"))
    if bust is not None:
        check("right call JA1ABC" in bust["bodyText"], "cross: a bust shows its right call")
    # JA1ABC received another exchange than the one JA4NOP's log says it sent: markup
    odd = shown(browser, profile, pages, os.path.join(pages, "JA1ABC.HTM"))
    if odd is not None:
        check(odd["scripts"] == 0 and odd["title"] == "probe", "cross: nothing in a log ran")
        check("<img/src=x/onerror=" in odd["bodyText"], "cross: a log's markup shows as text")
    if shutil.which("tidy"):
        for page in sorted(os.listdir(pages)):
            if page.endswith(".HTM"):
                t = subprocess.run(["tidy", "-errors", "-q", os.path.join(pages, page)], capture_output=True)
                check(t.returncode == 0, "cross %s: tidy finds no error %s" % (page, t.stderr.decode()[:300]))


def printed(program, browser, profile, work, page):
    """Printed, each band begins a page of its own and no page holds two bands."""
    if not (shutil.which("pdfinfo") and shutil.which("pdftotext")):
        print("SKIPPED: printing (no pdfinfo and pdftotext: Debian's poppler-utils)")
        return
    pdf = os.path.join(work, "page.pdf")
    chromium(browser, profile, "--no-pdf-header-footer", "--print-to-pdf=" + pdf, "file://" + page)
    info = subprocess.run(["pdfinfo", pdf], capture_output=True, text=True).stdout
    m = re.search(r"Pages:\s+(\d+)", info)
    check(m is not None, "the page prints")
    if not m:
        return
    headings = []
    for n in range(1, int(m.group(1)) + 1):
        text = subprocess.run(["pdftotext", "-layout", "-f", str(n), "-l", str(n), pdf, "-"],
                              capture_output=True, text=True).stdout
        on_page = re.findall(r"---\s+Check List\s+Band:\s+(\S+)\s+MHz\s+---", text)
        check(len(on_page) <= 1, "printed page %d holds at most one band (%s)" % (n, on_page))
        if on_page:
            first = text.strip().split("\n")[0].strip()
            check(first == on_page[0] + " MHz", "printed page %d begins with its band's title" % n)
        headings += on_page
    check(headings == ["3.5", "7", "14", "21", "28", "50"], "every band printed: %s" % headings)


if __name__ == "__main__":
    sys.exit(main())

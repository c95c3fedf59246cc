#!/usr/bin/env python3
"""Loads a page and its text in headless Chromium, side by side.

    bench/page_load.py RUNS PAGE TEXT

Each file is loaded RUNS times, alternately (page, text, page, ...), by
`chromium --headless --dump-dom`, which returns once the document has loaded and
its DOM is written out. Prints one line: the page's and the text's minimum wall
time in seconds and the most memory the browser held while loading the page,
the resident memory of all its processes together, in megabytes.
Chromium is the TORVAK_CHROMIUM setting, or chromium on PATH.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time


def browser_memory(root):
    """The resident bytes of process `root` and every process under it."""
    children = {}
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % name) as f:
                stat = f.read()
            parent = int(stat[stat.rindex(")") + 2:].split()[1])
        except (OSError, ValueError):
            continue  # gone meanwhile
        children.setdefault(parent, []).append(int(name))
    total, todo = 0, [root]
    while todo:
        pid = todo.pop()
        try:
            with open("/proc/%d/statm" % pid) as f:
                total += int(f.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")
        except OSError:
            pass
        todo += children.get(pid, [])
    return total


def load(browser, path):
    """(seconds, peak bytes) of one load of `path`, in a fresh profile."""
    profile = tempfile.mkdtemp(prefix="torvak-load-")
    flags = [browser, "--headless", "--disable-gpu", "--no-first-run", "--disable-sync",
             "--disable-background-networking", "--disable-component-update",
             "--user-data-dir=" + profile, "--dump-dom", "file://" + os.path.abspath(path)]
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        flags.insert(1, "--no-sandbox")  # Chromium will not start as root without it
    start = time.monotonic()
    p = subprocess.Popen(flags, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    peak = 0
    while p.poll() is None:
        peak = max(peak, browser_memory(p.pid))
        time.sleep(0.05)
    took = time.monotonic() - start
    shutil.rmtree(profile, ignore_errors=True)
    if p.returncode != 0:
        sys.exit("page_load: chromium failed (%d) on %s" % (p.returncode, path))
    return took, peak


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    runs, page, text = int(sys.argv[1]), sys.argv[2], sys.argv[3]
    browser = os.environ.get("TORVAK_CHROMIUM") or shutil.which("chromium")
    if browser is None:
        sys.exit("page_load: no Chromium (install Debian's chromium, or set TORVAK_CHROMIUM)")
    page_best = text_best = float("inf")
    page_peak = 0
    for _ in range(runs):
        took, peak = load(browser, page)
        page_best, page_peak = min(page_best, took), max(page_peak, peak)
        took, _ = load(browser, text)
        text_best = min(text_best, took)
    print("%.2f %.2f %.0f" % (page_best, text_best, page_peak / 1e6))


if __name__ == "__main__":
    main()

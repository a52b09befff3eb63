"""Loads a page in headless Chromium and reports what the browser rendered.

usage: render.py URL [--follow N]

Drives Chromium over its DevTools protocol on a pipe (--remote-debugging-pipe), with
the standard library only. Prints one record per line, fields separated by tabs, with
backslash, tab, CR and LF in values written as \\\\, \\t, \\r and \\n:

  url      the loaded page's address
  charset  the character set the browser decoded the page with
  title    the document title
  row      class of the row's first cell, its computed background colour, its computed
           text colour, then the text of every cell (the data table only; a border-colour
           wrapper table is skipped)
  link     href and text of every link
  background  the page body's computed background-image and whether the picture it
           names loads ("loaded", "failed", or "none" without a picture)

With --follow N the script clicks the N-th link (1-based) once the page has loaded,
waits for the new page and reports that page instead. Exit status 0 on success, 2 when
Chromium cannot be found, 1 on any other failure (the reason on standard error). The
whole run is bounded by a deadline.
"""
import fcntl
import json
import os
import select
import shutil
import subprocess
import sys
import tempfile
import time

DEADLINE_SECONDS = 60

REPORT_JS = r"""
(async () => {
  const tables = [...document.querySelectorAll('table')].filter(t => !t.classList.contains('TrBC'));
  const rows = [];
  if (tables.length) {
    for (const tr of tables[0].rows) {
      const first = tr.cells[0];
      const cs = first ? getComputedStyle(first) : null;
      rows.push({cls: first ? first.className : '', bg: cs ? cs.backgroundColor : '',
                 color: cs ? cs.color : '', cells: [...tr.cells].map(td => td.innerText)});
    }
  }
  const links = [...document.querySelectorAll('a')].map(a => ({href: a.href, text: a.innerText}));
  const background = document.body ? getComputedStyle(document.body).backgroundImage : 'none';
  const m = /^url\("((?:[^"\\]|\\.)*)"\)$/.exec(background);
  let loaded = 'none';
  if (m) {
    const picture = new Image();
    loaded = await new Promise(done => {
      picture.onload = () => done('loaded');
      picture.onerror = () => done('failed');
      picture.src = m[1].replace(/\\(.)/g, '$1');
    });
  }
  return {url: location.href, charset: document.characterSet, title: document.title, rows, links,
          background, loaded};
})()
"""


def fail(message, status=1):
    print("render.py: " + message, file=sys.stderr)
    sys.exit(status)


def esc(value):
    return (str(value).replace("\\", "\\\\").replace("\t", "\\t").replace("\r", "\\r").replace("\n", "\\n"))


class Browser:
    def __init__(self, exe):
        self.profile = tempfile.mkdtemp(prefix="mz-chromium-")
        to_child_r, to_child_w = os.pipe()
        from_child_r, from_child_w = os.pipe()
        # Single-digit numbers (the shell's redirections take no more) above the 3 and 4
        # that the child expects, so the two cannot clash.
        a = fcntl.fcntl(to_child_r, fcntl.F_DUPFD, 5)
        b = fcntl.fcntl(from_child_w, fcntl.F_DUPFD, 5)
        if a > 9 or b > 9:
            raise RuntimeError("no free single-digit file descriptor for the pipe")
        os.close(to_child_r)
        os.close(from_child_w)
        args = [exe, "--headless", "--disable-gpu", "--no-first-run", "--no-default-browser-check",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                "--disable-extensions", "--remote-debugging-pipe", "--user-data-dir=" + self.profile]
        if os.geteuid() == 0:
            args.append("--no-sandbox")
        args.append("about:blank")
        self.proc = subprocess.Popen(
            ["/bin/sh", "-c", 'exec "$0" "$@" 3<&%d 4>&%d %d<&- %d>&-' % (a, b, a, b)] + args,
            pass_fds=(a, b), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        os.close(a)
        os.close(b)
        self.out = to_child_w
        self.inp = from_child_r
        self.buffer = b""
        self.next_id = 0
        self.events = []
        self.deadline = time.monotonic() + DEADLINE_SECONDS

    def close(self):
        try:
            if self.proc.poll() is None:
                try:
                    self.send("Browser.close", {}, wait=False)
                except OSError:
                    pass
                try:
                    self.proc.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    self.proc.kill()
                    self.proc.wait()
        finally:
            os.close(self.out)
            os.close(self.inp)
            shutil.rmtree(self.profile, ignore_errors=True)

    def read_message(self):
        while b"\0" not in self.buffer:
            left = self.deadline - time.monotonic()
            if left <= 0:
                raise TimeoutError("Chromium did not answer in time")
            ready, _, _ = select.select([self.inp], [], [], left)
            if not ready:
                continue
            chunk = os.read(self.inp, 1 << 16)
            if not chunk:
                err = self.proc.stderr.read().decode("utf-8", "replace") if self.proc.poll() is not None else ""
                raise RuntimeError("Chromium closed the pipe. " + err[-2000:])
            self.buffer += chunk
        message, _, self.buffer = self.buffer.partition(b"\0")
        return json.loads(message)

    def send(self, method, params, session=None, wait=True):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params}
        if session:
            message["sessionId"] = session
        os.write(self.out, json.dumps(message).encode() + b"\0")
        if not wait:
            return None
        while True:
            reply = self.read_message()
            if reply.get("id") == self.next_id:
                if "error" in reply:
                    raise RuntimeError(method + ": " + json.dumps(reply["error"]))
                return reply.get("result", {})
            self.events.append(reply)

    def wait_event(self, method, session):
        while True:
            for i, e in enumerate(self.events):
                if e.get("method") == method and e.get("sessionId") == session:
                    del self.events[i]
                    return e
            self.events.append(self.read_message())


def main():
    if len(sys.argv) not in (2, 4) or (len(sys.argv) == 4 and sys.argv[2] != "--follow"):
        fail(__doc__.strip().splitlines()[2], 1)
    url = sys.argv[1]
    follow = int(sys.argv[3]) if len(sys.argv) == 4 else 0
    exe = shutil.which("chromium") or shutil.which("chromium-browser")
    if not exe:
        fail("chromium not found (Debian package chromium)", 2)

    browser = Browser(exe)
    try:
        target = browser.send("Target.createTarget", {"url": "about:blank"})["targetId"]
        session = browser.send("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
        browser.send("Page.enable", {}, session)
        browser.send("Page.navigate", {"url": url}, session)
        browser.wait_event("Page.loadEventFired", session)
        if follow:
            clicked = browser.send("Runtime.evaluate", {
                "expression": "(() => { const a = document.querySelectorAll('a')[%d]; if (!a) return false;"
                              " a.click(); return true; })()" % (follow - 1),
                "returnByValue": True}, session)
            if not clicked["result"].get("value"):
                fail("the page has no link %d" % follow)
            browser.wait_event("Page.loadEventFired", session)
        result = browser.send("Runtime.evaluate", {"expression": REPORT_JS, "returnByValue": True,
                                                   "awaitPromise": True}, session)
        if "exceptionDetails" in result:
            fail("script failed: " + json.dumps(result["exceptionDetails"]))
        report = result["result"]["value"]
    finally:
        browser.close()

    print("url\t" + esc(report["url"]))
    print("charset\t" + esc(report["charset"]))
    print("title\t" + esc(report["title"]))
    for row in report["rows"]:
        print("\t".join(["row", esc(row["cls"]), esc(row["bg"]), esc(row["color"])] + [esc(c) for c in row["cells"]]))
    for link in report["links"]:
        print("link\t" + esc(link["href"]) + "\t" + esc(link["text"]))
    print("background\t" + esc(report["background"]) + "\t" + esc(report["loaded"]))


if __name__ == "__main__":
    try:
        main()
    except (RuntimeError, TimeoutError, OSError, KeyError, ValueError) as e:
        fail(str(e))

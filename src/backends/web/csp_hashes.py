#!/usr/bin/env python3
"""The hashes of the site's inline scripts and style sheets, for a host's Content-Security-Policy:
one line per element, `PAGE script|style sha256-BASE64`, the page's file name first. A host
that sends this site allows exactly these inline elements and no others.

Usage: csp_hashes.py OUT.txt PAGE.html...
"""

import base64
import hashlib
import html.parser
import os
import sys


class InlineElements(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=False)
        self.found, self.open, self.text = [], None, []

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        # Data blocks (type="application/json") never run: no policy is asked about them.
        kind = (attrs.get("type") or "text/javascript").lower()
        runs = kind in ("text/javascript", "module", "application/javascript")
        if (tag == "style" or (tag == "script" and runs)) and not attrs.get("src"):
            self.open, self.text = tag, []

    def handle_data(self, data):
        if self.open:
            self.text.append(data)

    def handle_endtag(self, tag):
        if self.open == tag:
            self.found.append((tag, "".join(self.text)))
            self.open = None


def main():
    out, pages = sys.argv[1], sys.argv[2:]
    lines = []
    for page in pages:
        parser = InlineElements()
        with open(page, encoding="utf-8") as f:
            parser.feed(f.read())
        for kind, text in parser.found:
            digest = base64.b64encode(hashlib.sha256(text.encode("utf-8")).digest()).decode()
            lines.append("%s %s sha256-%s\n" % (os.path.basename(page), kind, digest))
    with open(out + ".tmp", "w", encoding="utf-8") as f:
        f.writelines(lines)
    os.replace(out + ".tmp", out)


main()

#!/usr/bin/env python3
"""The card file's size (and its picture's) as the maker saves it, for each nature photograph of
Debian's mate-backgrounds (the set bench/picture_quality_bench uses), with the browser tests'
words, in headless Chromium.

Usage: bench/web/card_file_size.py [SITE_DIR]   (default build-web/site)
"""

import glob
import os
import statistics
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "tests", "web"))
import cdp  # noqa: E402

PHOTOS = "/usr/share/backgrounds/mate/nature"
CAPTURE = """(() => {
    window.savedBlobs = [];
    const make = URL.createObjectURL.bind(URL);
    URL.createObjectURL = (blob) => { window.savedBlobs.push(blob); return make(blob); };
})()"""


def main():
    site_dir = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build-web/site")
    photos = sorted(glob.glob(os.path.join(PHOTOS, "*.jpg")))
    if not photos:
        sys.exit("no photos in %s: install mate-backgrounds" % PHOTOS)
    site = cdp.Site(site_dir)
    b = cdp.Browser(1100, 1300)
    sizes = []
    try:
        for photo in photos:
            b.send("Page.navigate", url=site.url + "make.html")
            b.wait_for("!!document.body && document.body.dataset.ready === '1'", timeout=20)
            b.evaluate(CAPTURE)
            root = b.send("DOM.getDocument")["root"]["nodeId"]
            node = b.send("DOM.querySelector", nodeId=root, selector="#photo")["nodeId"]
            b.send("DOM.setFileInputFiles", nodeId=node, files=[photo])
            b.wait_for("document.getElementById('photo-line').textContent.includes('×')",
                       timeout=30)
            for element, text in (("greeting", "Happy Holidays!"), ("from", "Love, Ann and Tom")):
                b.evaluate("(() => { const e = document.getElementById('%s'); e.value = '%s';"
                           " e.dispatchEvent(new Event('input')); })()" % (element, text))
            b.evaluate("document.getElementById('save-card').click()")
            card = b.wait_for("(() => { const c = window.savedBlobs.find(b => b.type ==="
                              " 'text/html' && b.size > 100000); return c && c.size; })()",
                              timeout=30)
            picture = b.evaluate("(() => { document.getElementById('save-picture').click();"
                                 " return window.savedBlobs.filter(b => b.type ==="
                                 " 'application/octet-stream').pop().size; })()")
            sizes.append(card)
            print("%-18s card file %7d bytes, picture %6d bytes" %
                  (os.path.basename(photo), card, picture))
    finally:
        b.close()
        site.close()
    print("card file: %d to %d bytes, median %d" % (min(sizes), max(sizes),
                                                      statistics.median(sizes)))


if __name__ == "__main__":
    main()

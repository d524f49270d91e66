"""The card's static site in Firefox ESR, driven over WebDriver BiDi: it opens, shows the title
and the picture as the native card does, answers a key and ends.

Usage: firefox_test.py SITE_DIR NATIVE_XMASCARD
"""

import base64
import os
import sys
import unittest

import bidi
import cdp
import web_test

MENU_OPENED, MENU_CHOICE, EXIT_PROGRAM, CANCEL, SNOW_PASS = (
    web_test.MENU_OPENED, web_test.MENU_CHOICE, web_test.EXIT_PROGRAM, web_test.CANCEL,
    web_test.SNOW_PASS)


class InFirefox(unittest.TestCase):
    width, height = 1024, 768

    def setUp(self):
        self.site = cdp.Site(web_test.SITE)
        self.browser = bidi.Firefox(self.width, self.height)

    def tearDown(self):
        self.browser.close()
        self.site.close()

    def page(self):
        data, shown_pass = self.browser.evaluate(cdp.PAGE_READ)
        return base64.b64decode(data), shown_pass

    def test_opens_shows_title_and_picture_answers_a_key_and_ends(self):
        b = self.browser
        b.open(self.site.url + "?fps=30")
        b.wait_for("window.Module && Module.xmas.ready")
        self.assertEqual(b.evaluate("document.body.dataset.state"), "start")
        b.key("a")  # any key opens the card

        title = web_test.native_page("0.3")
        shown = None
        while b.evaluate("Module.xmas.stats.pass") == 0:
            shown, _ = self.page()
            if shown == title:
                break
        self.assertEqual(cdp.differing_pixels(shown, title), 0, "the title as the native card's")

        b.wait_for("Module.xmas.stats.shownPass >= 20")
        snow, shown_pass = self.page()
        natives = web_test.PageTest.native_passes(self, (shown_pass, shown_pass + 1))
        self.assertIn(snow, natives, "snow pass %d as the native card's" % shown_pass)
        # The music is not asked for: headless Firefox here has no sound device, so its audio
        # context never runs and the player's ticks with it.

        b.key("q")  # the menu
        b.wait_for("Module.xmas.trace.some(e => e[1] === %d)" % MENU_OPENED)
        # The finger menu has the focus, on CANCEL: Enter there is CANCEL, not the card's
        # EXIT PROGRAM.
        b.wait_for("document.activeElement && document.activeElement.id === 'menu-cancel'")
        b.key("\uE007")  # Enter
        b.wait_for("Module.xmas.trace.some(e => e[1] === %d)" % MENU_CHOICE)
        b.wait_for("document.getElementById('finger-menu').hidden")
        self.assertEqual(b.evaluate("Module.xmas.trace.filter(e => e[1] === %d).map(e => e[2])"
                                    % MENU_CHOICE), [CANCEL])
        choice = b.evaluate("Module.xmas.trace.find(e => e[1] === %d)[0]" % MENU_CHOICE)
        b.wait_for("Module.xmas.trace.some(e => e[1] === %d && e[0] > %f)" % (SNOW_PASS, choice))
        b.key("q")
        b.wait_for("Module.xmas.trace.filter(e => e[1] === %d).length === 2" % MENU_OPENED)
        b.key("x")
        b.wait_for("document.body.dataset.state === 'ended'")
        self.assertEqual(b.evaluate("Module.xmas.trace.filter(e => e[1] === %d).map(e => e[2])"
                                    % MENU_CHOICE), [CANCEL, EXIT_PROGRAM])
        left, top, right, bottom, width, height = b.evaluate(
            "(() => { const r = document.getElementById('open-again').getBoundingClientRect();"
            " return [r.left, r.top, r.right, r.bottom, innerWidth, innerHeight]; })()")
        self.assertTrue(0 <= left < right <= width and 0 <= top < bottom <= height)


if __name__ == "__main__":
    web_test.SITE, web_test.NATIVE = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    unittest.main(argv=sys.argv[:1] + sys.argv[3:], verbosity=2)

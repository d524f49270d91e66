"""The card's static site in WebKit (WebKitGTK's MiniBrowser under WebKitWebDriver, on Xvfb), the
engine family of the phones' Safari: on a phone-sized page, a tap opens the card with the native
card's title and snow and with sound, and the finger menu answers; on a desktop-sized page the
mouse and the keys do.

WebKitGTK has no touch screen here: a WebDriver "touch" pointer arrives as a mouse press (a
pointerdown of pointerType "mouse", no touchstart), so the taps below are the phone's taps as the
page's mouse path takes them.

Usage: webkit_test.py SITE_DIR NATIVE_XMASCARD
"""

import base64
import os
import sys
import unittest

import cdp
import web_test
import webdriver

MENU_OPENED, MENU_CHOICE, EXIT_PROGRAM, CANCEL, SNOW_PASS = (
    web_test.MENU_OPENED, web_test.MENU_CHOICE, web_test.EXIT_PROGRAM, web_test.CANCEL,
    web_test.SNOW_PASS)
# Sound waits for a gesture, as Safari has it. WebKitGTK holds a Web Audio context made without
# one already; its setting for media says the same of the rest.
GESTURE_GATED = ["--media-playback-requires-user-gesture=true"]
# Every value body[data-state] takes, in order, kept from before the first gesture.
WATCH_STATES = """(() => {
    window.seenStates = [document.body.dataset.state];
    new MutationObserver(() => {
        const now = document.body.dataset.state;
        if (seenStates[seenStates.length - 1] !== now) seenStates.push(now);
    }).observe(document.body, {attributes: true, attributeFilter: ['data-state']});
    return true;
})()"""


@unittest.skipUnless(webdriver.find_driver(),
                     "WebKitWebDriver or MiniBrowser missing: install webkit2gtk-driver")
class InWebKit(unittest.TestCase):
    width, height = 390, 844

    def setUp(self):
        self.site = cdp.Site(web_test.SITE)
        self.browser = webdriver.WebKit(self.width, self.height, GESTURE_GATED)

    def tearDown(self):
        self.browser.close()
        self.site.close()

    def page(self):
        data, shown_pass = self.browser.evaluate(cdp.PAGE_READ)
        return base64.b64decode(data), shown_pass

    def centre(self, element_id):
        return self.browser.evaluate(
            "(() => { const r = document.getElementById('%s').getBoundingClientRect();"
            " return [r.left + r.width / 2, r.top + r.height / 2]; })()" % element_id)

    def driver_point(self, x, y):
        """Where driver position (x, y) is on the page, through the letterbox."""
        left, top, width, height = self.browser.evaluate(
            "(() => { const r = Module.xmas.viewCanvas.getBoundingClientRect();"
            " return [r.left, r.top, r.width, r.height]; })()")
        return left + (x + 0.5) * width / 640, top + (y + 0.5) * height / 350

    def choices(self):
        return self.browser.evaluate("Module.xmas.trace.filter(e => e[1] === %d).map(e => e[2])"
                                     % MENU_CHOICE)

    def open_and_check_title(self, gesture):
        """Opens the card with that gesture and checks the states it goes through, its title
        against the native card's and its sound."""
        b = self.browser
        b.open(self.site.url + "?fps=30")
        b.wait_for("window.Module && Module.xmas.ready", 30)
        self.assertEqual(b.evaluate("document.body.dataset.state"), "start")
        # The rule holds here: a context the page makes without a gesture does not run.
        self.assertEqual(b.evaluate(
            "(() => { const c = new (window.AudioContext || window.webkitAudioContext)();"
            " const s = c.state; c.close(); return s; })()"), "suspended")
        b.evaluate(WATCH_STATES)
        gesture()

        title = web_test.native_page("0.3")
        shown = None
        while b.evaluate("Module.xmas.stats.pass") == 0:
            shown, _ = self.page()
            if shown == title:
                break
        self.assertIsNotNone(shown, "no title before the snow")
        self.assertEqual(cdp.differing_pixels(shown, title), 0, "the title as the native card's")
        b.wait_for("document.body.dataset.state === 'card'")
        self.assertEqual(b.evaluate("seenStates"), ["start", "opening", "card"])
        # The gesture started the sound: the context runs and the card's player takes tones.
        b.wait_for("Module.xmas.audioContext && Module.xmas.audioContext.state === 'running'")
        b.wait_for("Module.xmas.tones.length > 0")

    def check_snow(self):
        """The picture as the native card has it, under moving snow."""
        b = self.browser
        b.wait_for("Module.xmas.stats.shownPass >= 20", 30)
        snow, shown_pass = self.page()
        natives = web_test.PageTest.native_passes(self, (shown_pass, shown_pass + 1))
        self.assertIn(snow, natives, "snow pass %d as the native card's" % shown_pass)
        b.wait_for("Module.xmas.stats.shownPass > %d" % (shown_pass + 1))
        later, _ = self.page()
        self.assertNotEqual(later, snow, "the snow moves")

    def menu_opened(self, count=1):
        self.browser.wait_for("Module.xmas.trace.filter(e => e[1] === %d).length === %d"
                              % (MENU_OPENED, count))
        self.browser.wait_for("!document.getElementById('finger-menu').hidden")

    def snow_again(self):
        """Until the snow is back after the card's pause that follows its menu."""
        chosen = self.browser.evaluate("Module.xmas.trace.filter(e => e[1] === %d).pop()[0]"
                                       % MENU_CHOICE)
        self.browser.wait_for("Module.xmas.trace.some(e => e[1] === %d && e[0] > %f)"
                              % (SNOW_PASS, chosen))

    def test_a_tap_opens_the_card_and_chooses_in_its_menu(self):
        b = self.browser
        self.open_and_check_title(lambda: b.pointer("touch", self.width / 2, self.height / 2))
        self.check_snow()
        # A tap on the card opens its menu. As a mouse press it moves the card's pointer: so a
        # tap away from where the opening tap left it, above the buttons.
        b.pointer("touch", *self.driver_point(320, 40))
        self.menu_opened()
        # The finger menu is there for screen readers and keys; with no touch screen it stays
        # unseen, and the card's own buttons take the taps. (Its focus on CANCEL is not waited
        # for: a pass of the card between the tap's move and its press opens the menu on the
        # move, and the press then takes the focus away, in any browser.)
        self.assertFalse(b.evaluate("Module.xmas.touch"), "WebKitGTK here has no touch screen")
        b.wait_for("Module.xmas.targets > 0")
        b.pointer("touch", *self.driver_point(web_test.BUTTON_MIDDLE_X,
                                              sum(web_test.BUTTON_ROWS[CANCEL]) / 2))
        b.wait_for("Module.xmas.trace.some(e => e[1] === %d)" % MENU_CHOICE)
        b.wait_for("document.getElementById('finger-menu').hidden")
        self.assertEqual(self.choices(), [CANCEL])
        self.snow_again()

    def check_finger_menu_shown(self):
        """The four buttons below the picture, each big enough for a finger and what a tap at
        its middle reaches."""
        b = self.browser
        card_bottom = b.evaluate("Module.xmas.viewCanvas.getBoundingClientRect().bottom")
        for name in ("menu-stop", "menu-resume", "menu-exit", "menu-cancel"):
            left, top, right, bottom, hit = b.evaluate(
                "(() => { const r = document.getElementById('%s').getBoundingClientRect();"
                " const at = document.elementFromPoint(r.left + r.width / 2,"
                " r.top + r.height / 2); return [r.left, r.top, r.right, r.bottom,"
                " at && at.id]; })()" % name)
            self.assertGreaterEqual(min(right - left, bottom - top), 48, name)
            self.assertTrue(card_bottom <= top and bottom <= self.height,
                            "%s at %r, the card down to %r" % (name, (left, top, right, bottom),
                                                               card_bottom))
            self.assertEqual(hit, name, "a tap at the middle of " + name)

    def test_the_finger_menu_shown_by_the_keys_takes_taps(self):
        b = self.browser
        b.open(self.site.url + "?fps=30")
        b.wait_for("window.Module && Module.xmas.ready", 30)
        b.key("a")
        b.wait_for("Module.xmas.stats.pass >= 2", 30)
        b.key("q")  # the card's menu, and the finger menu shown with the focus on CANCEL
        self.menu_opened()
        b.wait_for("document.activeElement.matches('#menu-cancel:focus-visible')")
        self.check_finger_menu_shown()
        b.pointer("touch", *self.centre("menu-cancel"))
        b.wait_for("Module.xmas.trace.some(e => e[1] === %d)" % MENU_CHOICE)
        b.wait_for("document.getElementById('finger-menu').hidden")
        self.assertEqual(self.choices(), [CANCEL])
        self.snow_again()
        b.key("q")
        self.menu_opened(2)
        b.key("x")  # the card's letter, heard through the finger menu's focus
        b.wait_for("document.body.dataset.state === 'ended'")
        self.assertEqual(self.choices(), [CANCEL, EXIT_PROGRAM])
        self.assertEqual(b.evaluate("document.activeElement.id"), "open-again")

    # WebKit shows a focus that a script moves as :focus-visible only where the focus before
    # was shown, or no click came before it: once a tap or click has opened the card and the
    # mouse its menu (the focus then put on CANCEL unseen, as it should be), the arrow keys
    # would move an unseen focus round the finger menu, which stays collapsed to a pixel.
    def test_the_arrow_keys_show_the_finger_menu_the_mouse_opened(self):
        b = self.browser
        b.open(self.site.url + "?fps=30")
        b.wait_for("window.Module && Module.xmas.ready", 30)
        b.pointer("touch", self.width / 2, self.height / 2)
        b.wait_for("Module.xmas.stats.pass >= 2", 30)
        b.move(*self.driver_point(320, 40))  # a move alone: no press to take the focus
        self.menu_opened()
        b.wait_for("document.activeElement && document.activeElement.id === 'menu-cancel'")
        b.key("\uE015")  # ArrowDown: round to STOP MUSIC
        b.wait_for("document.activeElement.id === 'menu-stop'")
        self.assertTrue(b.evaluate("document.activeElement.matches(':focus-visible')"),
                        "the focus the keys moved is shown")
        self.check_finger_menu_shown()


class InWebKitOnADesktop(InWebKit):
    width, height = 1280, 800
    test_a_tap_opens_the_card_and_chooses_in_its_menu = None
    test_the_finger_menu_shown_by_the_keys_takes_taps = None
    test_the_arrow_keys_show_the_finger_menu_the_mouse_opened = None

    def test_a_click_opens_the_card_and_the_keys_answer_its_menu(self):
        b = self.browser
        self.open_and_check_title(lambda: b.pointer("mouse", self.width / 2, self.height / 2))
        self.check_snow()
        # The mouse moved onto the menu's CANCEL opens the menu; Enter there is CANCEL.
        b.move(*self.driver_point(*web_test.CANCEL_AT))
        b.wait_for("Module.xmas.trace.some(e => e[1] === %d)" % MENU_OPENED)
        b.wait_for("document.activeElement && document.activeElement.id === 'menu-cancel'")
        b.key("\uE007")  # Enter
        b.wait_for("Module.xmas.trace.some(e => e[1] === %d)" % MENU_CHOICE)
        b.wait_for("document.getElementById('finger-menu').hidden")
        self.assertEqual(self.choices(), [CANCEL])
        cancelled = b.evaluate("Module.xmas.trace.find(e => e[1] === %d)[0]" % MENU_CHOICE)
        b.wait_for("Module.xmas.trace.some(e => e[1] === %d && e[0] > %f)"
                   % (SNOW_PASS, cancelled))
        b.key("q")  # any key opens the menu
        b.wait_for("Module.xmas.trace.filter(e => e[1] === %d).length === 2" % MENU_OPENED)
        b.key("x")
        b.wait_for("document.body.dataset.state === 'ended'")
        self.assertEqual(self.choices(), [CANCEL, EXIT_PROGRAM])


if __name__ == "__main__":
    web_test.SITE, web_test.NATIVE = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    unittest.main(argv=sys.argv[:1] + sys.argv[3:], verbosity=2)

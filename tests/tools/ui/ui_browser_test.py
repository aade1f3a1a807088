#!/usr/bin/env python3
"""The settings page in a real browser: headless Chromium driven through
chromium-driver by Selenium, over `dezodi ui` on a registry of its own.
What the page shows and does is checked against the tool's own JSON
(`dezodi --json status`, `commands`, `schemes`)."""

import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

try:
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    from selenium.common.exceptions import StaleElementReferenceException
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys
    from selenium.webdriver.support.ui import Select, WebDriverWait
except ImportError:
    sys.exit("python3-selenium is missing: apt-get install python3-selenium chromium chromium-driver")

ARGS = None
WAIT = 10


def find_program(*names):
    for name in names:
        path = shutil.which(name) or (os.path.exists(name) and name)
        if path:
            return path
    sys.exit("none of %s found: apt-get install chromium chromium-driver" % ", ".join(names))


class Tool:
    """The dezodi under test, on one registry directory."""

    def __init__(self, registry):
        self.registry = registry

    def run(self, *args, env=None, check=True):
        result = subprocess.run([ARGS.dezodi, "--registry", self.registry, *args],
                                capture_output=True, text=True, env=env or tool_env(), timeout=60)
        if check and result.returncode != 0:
            raise AssertionError("dezodi %s: exit %d\n%s%s" % (" ".join(args), result.returncode,
                                                              result.stdout, result.stderr))
        return result

    def json(self, *args):
        return json.loads(self.run("--json", *args).stdout)


def tool_env(**extra):
    env = dict(os.environ)
    env.pop("DEZODI_MACHINE_HIVE_READONLY", None)
    env["LC_ALL"] = "C"
    env.update(extra)
    return env


class Page:
    """`dezodi ui --no-open` running, and the address it printed."""

    def __init__(self, tool, **env):
        self.process = subprocess.Popen([ARGS.dezodi, "--registry", tool.registry, "ui", "--no-open"],
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                        env=tool_env(**env))
        line = self.process.stdout.readline()
        if "http://" not in line:
            self.process.kill()
            raise AssertionError("dezodi ui printed no address: %r %s" % (line, self.process.stderr.read()))
        self.address = line[line.index("http://"):].strip()

    def stop(self):
        # SIGTERM stops it cleanly: exit 0 and a last line saying so.
        self.process.terminate()
        out, err = self.process.communicate(timeout=20)
        return self.process.returncode, out, err


def new_browser(user_data_dir):
    options = webdriver.ChromeOptions()
    options.binary_location = find_program("chromium", "/usr/bin/chromium")
    for flag in ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 "--user-data-dir=" + user_data_dir, "--window-size=1920,1080"]:
        options.add_argument(flag)
    # Chromium's sandbox cannot start as root; anyone else keeps it.
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    service = Service(executable_path=find_program("chromedriver", "/usr/bin/chromedriver"))
    return webdriver.Chrome(service=service, options=options)


class PageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="dezodi-ui-")
        cls.tool = Tool(os.path.join(cls.dir, "registry"))
        cls.tool.run("--init", "reg", "import", os.path.join(ARGS.samples, "registry", "os-power.reg"))
        cls.page = Page(cls.tool)
        cls.browser = new_browser(os.path.join(cls.dir, "browser"))
        cls.open(cls.page.address)

    @classmethod
    def tearDownClass(cls):
        cls.browser.quit()
        code, out, err = cls.page.stop()
        assert code == 0, "dezodi ui ended with %d: %s" % (code, err)
        assert "stopped" in out, out
        shutil.rmtree(cls.dir, ignore_errors=True)

    @classmethod
    def open(cls, address):
        cls.browser.get(address)
        WebDriverWait(cls.browser, WAIT).until(
            lambda b: b.execute_script("return document.body.dataset.ready === '1'"))

    def wait_for(self, condition, what, timeout=WAIT):
        try:
            # A poll's answer may redraw what the condition reads: look again.
            WebDriverWait(self.browser, timeout, poll_frequency=0.1,
                          ignored_exceptions=(StaleElementReferenceException,)).until(
                              lambda b: condition())
        except Exception:
            self.fail("not within %s s: %s" % (timeout, what))

    def viewed_scheme(self):
        button = self.browser.find_element(By.CSS_SELECTOR, ".scheme.is-viewed")
        return int(button.get_attribute("data-scheme"))

    def rows(self):
        """id -> (name, host text) of the settings table, read in one step."""
        rows = self.browser.execute_script("""
            return [...document.querySelectorAll('#settings tbody tr')].map(r =>
                [Number(r.dataset.id), r.querySelector('th').firstChild.textContent,
                 r.querySelector('td.host').textContent]);""")
        return {row[0]: (row[1], row[2]) for row in rows}

    def choose(self, control_id, value=None, index=None):
        """Picks a choice as a user does; the table may be made anew under
        the lookup (a poll's answer), so a stale element is looked up again."""
        for _ in range(5):
            try:
                select = Select(self.browser.find_element(By.ID, control_id))
                if value is not None:
                    select.select_by_value(str(value))
                else:
                    select.select_by_index(index)
                return
            except StaleElementReferenceException:
                time.sleep(0.1)
        self.fail("#%s kept changing under the test" % control_id)

    def control(self, control_id):
        """value, the cell's classes and its title, read in one step."""
        return self.browser.execute_script("""
            const c = document.getElementById(arguments[0]);
            if (!c) return null;
            const td = c.closest('td');
            return {value: c.value, classes: td.className, title: td.title};""", control_id)

    def idle(self):
        return self.browser.execute_script("return document.body.dataset.busy === '0'")

    def expected_rows(self, scheme):
        status = self.tool.json("status", "--scheme", str(scheme))
        return {f["id"]: (f["name"], " / ".join(f["current"]["labels"])) for f in status["functions"]}

    def wait_for_table(self, scheme):
        self.wait_for(lambda: self.rows() == self.expected_rows(scheme),
                      "the table is `dezodi --json status --scheme %d`" % scheme)

    def choices_loaded(self, control_id):
        control = self.browser.find_element(By.ID, control_id)
        return control.is_enabled() and len(control.find_elements(By.TAG_NAME, "option")) > 1

    def notices(self, kind):
        return self.browser.execute_script(
            "return [...document.querySelectorAll('#messages li.' + arguments[0])].map(e => e.innerText);", kind)

    # ---- the cases, in order: each starts where the one before ended

    def test_1_table_is_the_tools_status(self):
        schemes = self.tool.json("schemes")
        active = self.browser.execute_script(
            "return [...document.querySelectorAll('.scheme.is-active')].map(a => Number(a.dataset.scheme));")
        self.assertEqual(active, [schemes["active"]])
        self.assertEqual(self.viewed_scheme(), schemes["active"])
        self.assertEqual(self.rows(), self.expected_rows(schemes["active"]))
        self.assertEqual(len(self.rows()), len(self.tool.json("functions")["functions"]))
        # The records table is the tool's `commands`.
        records = self.tool.json("commands", "--scheme", str(schemes["active"]))["commands"]
        shown = self.browser.execute_script(
            "return [...document.querySelectorAll('#commands tbody tr')].map(r => r.innerText);")
        self.assertEqual(len(shown), len(records))
        self.assertIn(str(records[0]["param0"]), shown[0])

    def test_2_change_and_apply(self):
        scheme = self.viewed_scheme()
        self.wait_for(lambda: self.choices_loaded("fn-1-0"), "the choices of function 1")
        before = self.tool.json("status", "--scheme", str(scheme))
        current = [f for f in before["functions"] if f["id"] == 1][0]["current"]["ac"]
        target = 900 if current != 900 else 1200
        self.choose("fn-1-0", value=target)
        self.assertIn("draft", self.control("fn-1-0")["classes"])
        # A draft is only in the page: nothing stored yet.
        self.assertEqual(self.tool.json("status", "--scheme", str(scheme))["functions"], before["functions"])
        self.browser.find_element(By.ID, "apply").click()
        self.wait_for(lambda: self.notices("notice"), "a notice after Apply")
        self.assertEqual(self.notices("error"), [])
        status = self.tool.json("status", "--scheme", str(scheme))
        fn = [f for f in status["functions"] if f["id"] == 1][0]
        self.assertEqual(fn["current"]["ac"], target)
        self.assertFalse(status["pending"])
        records = self.tool.json("commands", "--scheme", str(scheme))["commands"]
        self.assertIn(target, [r["param0"] for r in records] + [r["param1"] for r in records])
        self.wait_for_table(scheme)
        # Differs from the default now: marked, with the default and its file.
        self.assertIn("differs", self.control("fn-1-0")["classes"])
        self.assertIn("data.ini", self.control("fn-1-0")["title"])

    def test_3_reset_then_apply(self):
        scheme = self.viewed_scheme()
        defaults = self.tool.json("defaults", "1", "--scheme", str(scheme))["values"]
        self.browser.find_element(By.CSS_SELECTOR, "#fn-1 .reset-one").click()
        self.wait_for(lambda: self.tool.json("status", "--scheme", str(scheme))["pending"],
                      "reset stores the defaults, pending")
        self.wait_for(lambda: self.browser.find_elements(By.CSS_SELECTOR, "#fn-1 .pending-badge"),
                      "the row marked pending")
        self.browser.find_element(By.ID, "apply").click()
        self.wait_for(lambda: not self.tool.json("status", "--scheme", str(scheme))["pending"], "applied")
        fn = [f for f in self.tool.json("status", "--scheme", str(scheme))["functions"] if f["id"] == 1][0]
        self.assertEqual(fn["current"]["values"], defaults)
        self.wait_for_table(scheme)

    def test_4_make_another_scheme_active(self):
        schemes = self.tool.json("schemes")["schemes"]
        other = [s for s in schemes if not s["active"]][0]["scheme"]
        self.browser.find_element(By.CSS_SELECTOR, '.scheme[data-scheme="%d"] .make-active' % other).click()
        self.wait_for(lambda: self.tool.json("schemes")["active"] == other, "scheme %d active" % other)
        self.wait_for(lambda: [int(a.get_attribute("data-scheme")) for a in
                               self.browser.find_elements(By.CSS_SELECTOR, ".scheme.is-active")] == [other],
                      "the page marks scheme %d active" % other)

    def test_5_another_set_shows_without_losing_a_draft(self):
        scheme = self.viewed_scheme()
        self.wait_for(lambda: self.choices_loaded("fn-2-0"), "the choices of function 2")
        shown = self.control("fn-2-0")["value"]
        other = self.browser.execute_script(
            "return [...document.getElementById('fn-2-0').options].map(o => o.value).find(v => v !== arguments[0])",
            shown)
        self.choose("fn-2-0", value=other)
        draft_value = self.control("fn-2-0")["value"]
        self.assertEqual(draft_value, other)
        self.browser.find_element(By.TAG_NAME, "h1").click()
        # Another program changes function 1 and applies it.
        self.tool.run("set", "1", "--scheme", str(scheme), "--ac", "1800", "--apply")
        expected = self.expected_rows(scheme)
        self.wait_for(lambda: self.rows() == expected, "the other change shown", timeout=2.0)
        self.assertEqual(self.control("fn-2-0")["value"], draft_value)
        self.assertIn("draft", self.control("fn-2-0")["classes"])
        self.browser.find_element(By.ID, "discard").click()

    def test_6_keyboard_only(self):
        scheme = self.viewed_scheme()
        self.wait_for(lambda: self.choices_loaded("fn-1-1"), "the choices of function 1")
        before = [f for f in self.tool.json("status", "--scheme", str(scheme))["functions"] if f["id"] == 1][0]
        body = self.browser.find_element(By.TAG_NAME, "body")
        self.browser.execute_script("document.activeElement.blur(); window.scrollTo(0, 0);")

        def tab_to(element_id, limit=200):
            for _ in range(limit):
                if self.browser.execute_script("return document.activeElement.id") == element_id:
                    return
                self.browser.switch_to.active_element.send_keys(Keys.TAB)
            self.fail("Tab never reaches #" + element_id)

        body.send_keys(Keys.TAB)
        tab_to("fn-1-1")
        self.browser.switch_to.active_element.send_keys(Keys.ARROW_DOWN)
        self.wait_for(lambda: self.browser.find_elements(By.CSS_SELECTOR, "#fn-1 td.draft"), "a draft by keyboard")
        chosen = int(self.control("fn-1-1")["value"])
        self.assertNotEqual(chosen, before["current"]["dc"])
        # Back up the page to Apply (Shift+Tab), then Enter.
        for _ in range(200):
            if self.browser.execute_script("return document.activeElement.id") == "apply":
                break
            self.browser.switch_to.active_element.send_keys(Keys.SHIFT, Keys.TAB)
        self.browser.switch_to.active_element.send_keys(Keys.ENTER)
        self.wait_for(lambda: [f for f in self.tool.json("status", "--scheme", str(scheme))["functions"]
                               if f["id"] == 1][0]["current"]["dc"] == chosen, "applied by keyboard")
        # Space on a scheme's "Make active".
        schemes = self.tool.json("schemes")["schemes"]
        other = [s for s in schemes if not s["active"]][0]["scheme"]
        self.wait_for(self.idle, "the page idle")
        self.browser.execute_script("document.getElementById('make-active-%d').focus()" % other)
        self.assertEqual(self.browser.execute_script("return document.activeElement.id"), "make-active-%d" % other)
        self.browser.switch_to.active_element.send_keys(Keys.SPACE)
        self.wait_for(lambda: self.tool.json("schemes")["active"] == other, "made active by Space")
        # Focus stays on the scheme just made active, not lost to the page.
        self.wait_for(lambda: self.browser.execute_script("return document.activeElement.id") == "scheme-view-%d" % other,
                      "focus on the scheme made active")

    def test_7_side_by_side(self):
        schemes = [s["scheme"] for s in self.tool.json("schemes")["schemes"]]
        a, b = schemes[0], schemes[1]
        self.wait_for(self.idle, "the page idle")
        Select(self.browser.find_element(By.ID, "compare-a")).select_by_value(str(a))
        Select(self.browser.find_element(By.ID, "compare-b")).select_by_value(str(b))
        left = {f["id"]: f["current"]["values"] for f in self.tool.json("status", "--scheme", str(a))["functions"]}
        right = {f["id"]: f["current"]["values"] for f in self.tool.json("status", "--scheme", str(b))["functions"]}
        expected = sorted(i for i in left if left[i] != right.get(i))

        def marked():
            rows = self.browser.find_elements(By.CSS_SELECTOR, "#compare tbody tr.differs")
            return sorted(int(r.get_attribute("data-id")) for r in rows)

        self.wait_for(lambda: marked() == expected, "the differences of schemes %d and %d" % (a, b))

    def test_8_screenshots_and_narrow_screen(self):
        os.makedirs(ARGS.screenshots, exist_ok=True)
        self.browser.set_window_size(1920, 1080)
        self.browser.save_screenshot(os.path.join(ARGS.screenshots, "ui-desktop.png"))
        self.browser.set_window_size(360, 800)
        time.sleep(0.3)
        width = self.browser.execute_script("return document.documentElement.scrollWidth")
        self.assertLessEqual(width, 360, "nothing wider than a 360 px screen")
        self.browser.save_screenshot(os.path.join(ARGS.screenshots, "ui-360.png"))
        self.browser.set_window_size(1920, 1080)


class RefusedStoreTest(unittest.TestCase):
    """A machine-wide store that refuses: the tool's message in the page."""

    def test_refused_apply_shows_the_tools_message(self):
        work = tempfile.mkdtemp(prefix="dezodi-ui-ro-")
        tool = Tool(os.path.join(work, "registry"))
        tool.run("--init", "reg", "import", os.path.join(ARGS.samples, "registry", "os-power.reg"))
        page = Page(tool, DEZODI_MACHINE_HIVE_READONLY="1")
        browser = new_browser(os.path.join(work, "browser"))
        try:
            browser.get(page.address)
            WebDriverWait(browser, WAIT).until(lambda b: b.execute_script("return document.body.dataset.ready === '1'"))
            WebDriverWait(browser, WAIT).until(lambda b: len(b.find_elements(By.CSS_SELECTOR, "#fn-1-0 option")) > 1)
            before = tool.json("status")
            Select(browser.find_element(By.ID, "fn-1-0")).select_by_value("60")
            browser.find_element(By.ID, "apply").click()
            WebDriverWait(browser, WAIT).until(lambda b: b.find_elements(By.CSS_SELECTOR, "#messages li.error"))
            errors = [e.text for e in browser.find_elements(By.CSS_SELECTOR, "#messages li.error")]
            apply_run = tool.run("--json", "apply", env=tool_env(DEZODI_MACHINE_HIVE_READONLY="1"), check=False)
            self.assertEqual(apply_run.returncode, 1)
            self.assertIn(json.loads(apply_run.stdout)["errors"][0], errors)
            # The host's values are as they were; the change is the user's, pending.
            after = tool.json("status")
            self.assertEqual([f["current"] for f in after["functions"]], [f["current"] for f in before["functions"]])
            self.assertTrue(after["pending"])
            os.makedirs(ARGS.screenshots, exist_ok=True)
            browser.save_screenshot(os.path.join(ARGS.screenshots, "ui-refused.png"))
        finally:
            browser.quit()
            page.stop()
            shutil.rmtree(work, ignore_errors=True)


class LanguageTest(unittest.TestCase):
    """The page's words in the tool's language."""

    def test_words_follow_the_tools_language(self):
        work = tempfile.mkdtemp(prefix="dezodi-ui-lang-")
        tool = Tool(os.path.join(work, "registry"))
        tool.run("--init", "reg", "import", os.path.join(ARGS.samples, "registry", "os-power.reg"))
        browser = new_browser(os.path.join(work, "browser"))
        try:
            for language, title in [("de_DE.UTF-8", "Energieeinstellungen"), ("ja_JP.UTF-8", "電源設定")]:
                page = Page(tool, LC_ALL=language)
                try:
                    browser.get(page.address)
                    WebDriverWait(browser, WAIT).until(lambda b: b.execute_script("return document.body.dataset.ready === '1'"))
                    self.assertEqual(browser.find_element(By.TAG_NAME, "h1").text, title)
                    status = json.loads(tool.run("--json", "status", env=tool_env(LC_ALL=language)).stdout)
                    # Read in one script: the page's poll may redraw the rows between
                    # element lookups.
                    names = browser.execute_script(
                        "return Array.from(document.querySelectorAll('#settings tbody tr th'))"
                        ".map(th => th.innerText.split('\\n')[0]);")
                    self.assertEqual(names, [f["name"] for f in status["functions"]])
                finally:
                    page.stop()
        finally:
            browser.quit()
            shutil.rmtree(work, ignore_errors=True)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--dezodi", required=True)
    parser.add_argument("--samples", required=True)
    parser.add_argument("--screenshots", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0], "-v"] + rest)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""The settings page's first load at N = 256 functions in headless Chromium:
from the navigation's start to the settings table shown, and to every
drop-down filled, as the page marks them (performance.mark). Reported, not a test.

  bench/ui_first_load.py DEZODI DEZODI_UI_BENCH [RUNS]"""

import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "tools", "ui"))
import ui_browser_test as page_test  # noqa: E402 (the same browser set-up)
from selenium.webdriver.support.ui import WebDriverWait  # noqa: E402


def main():
    dezodi, bench = sys.argv[1], sys.argv[2]
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    work = tempfile.mkdtemp(prefix="dezodi-ui-load-")
    subprocess.run([bench, "--write-fixture", work], check=True, capture_output=True)
    table, filled = [], []
    for _ in range(runs):
        server = subprocess.Popen([dezodi, "--registry", os.path.join(work, "registry"), "--data", work,
                                   "ui", "--no-open"], stdout=subprocess.PIPE, text=True,
                                  env=page_test.tool_env())
        address = server.stdout.readline().split()[-1]
        browser = page_test.new_browser(tempfile.mkdtemp(prefix="dezodi-ui-load-browser-"))
        try:
            browser.get(address)
            WebDriverWait(browser, 120, poll_frequency=0.05).until(
                lambda b: b.execute_script("return performance.getEntriesByName('dezodi-choices').length") > 0)
            # From the navigation's start (the token's redirect included), as
            # the page itself marks them.
            marks = browser.execute_script("""
                const at = name => performance.getEntriesByName(name)[0].startTime;
                return [at('dezodi-table'), at('dezodi-choices')];""")
            table.append(marks[0] / 1000)
            filled.append(marks[1] / 1000)
        finally:
            browser.quit()
            server.terminate()
            server.wait()
    table.sort()
    filled.sort()
    print("first load at N = 256, %d runs: table shown median %.0f ms (min %.0f, max %.0f); "
          "every drop-down filled median %.0f ms (min %.0f, max %.0f)" % (
              runs, 1000 * table[runs // 2], 1000 * table[0], 1000 * table[-1],
              1000 * filled[runs // 2], 1000 * filled[0], 1000 * filled[-1]))


if __name__ == "__main__":
    main()

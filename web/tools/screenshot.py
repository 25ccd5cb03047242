#!/usr/bin/env python3
"""Takes the page's screenshots for the docs: headless Chromium at 1280 x 800 and at a phone's
390 x 844, the bundled picture processed at N = 3; at 1280 x 800 once more with the block at
32, 40 inspected, and with the block of 16 x 16 at 32, 32; Compare opened at N = 3 (K = 10), at
1280 x 800 and on the phone, and showing "Error against block size".

    web/tools/screenshot.py [OUT_DIR]     (default docs/; needs scripts/web --build first)
"""
import functools
import http.server
import pathlib
import sys
import tempfile
import threading
import time

from selenium import webdriver
from selenium.webdriver.chrome.options import Options
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.select import Select

ROOT = pathlib.Path(__file__).resolve().parents[2]
SITE = ROOT / "build-web" / "site"


class Quiet(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm"}

    def log_message(self, *args):
        pass


def shoot(url, width, height, out, inspect=True, compare=False, size=None, figure=None):
    options = Options()
    options.binary_location = "/usr/bin/chromium"
    for argument in ("--no-sandbox", "--headless=new", "--disable-gpu",
                     "--disable-background-networking", "--disable-component-update",
                     "--disable-sync", "--no-first-run", "--hide-scrollbars",
                     f"--user-data-dir={tempfile.mkdtemp()}", f"--window-size={width},{height}"):
        options.add_argument(argument)
    driver = webdriver.Chrome(options=options, service=Service("/usr/bin/chromedriver"))
    try:
        driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                               {"width": width, "height": height, "deviceScaleFactor": 1,
                                "mobile": width < 600})
        driver.get(url)
        for _ in range(200):
            if driver.execute_script("return document.body.dataset.shownAt"):
                break
            time.sleep(0.05)
        if size:
            Select(driver.find_element(By.ID, "block-size")).select_by_value(str(size))
        driver.find_element(By.ID, "n").send_keys(Keys.HOME, Keys.RIGHT, Keys.RIGHT)
        driver.find_element(By.ID, "process").click()
        if compare:
            driver.find_element(By.ID, "compare-open").click()
            for _ in range(200):
                if driver.execute_script("return document.body.dataset.compareShown"):
                    break
                time.sleep(0.05)
            if figure:
                Select(driver.find_element(By.ID, "compare-figure")).select_by_value(figure)
            driver.execute_script("document.activeElement.blur();"
                                  "document.getElementById('compare').scrollIntoView();")
            time.sleep(0.3)
            driver.save_screenshot(str(out))
            return
        if not inspect:
            driver.execute_script("document.activeElement.blur();")
            time.sleep(0.3)
            driver.save_screenshot(str(out))
            return
        source = driver.find_element(By.ID, "source")
        scale = source.rect["width"] / 400
        ActionChains(driver).move_to_element_with_offset(
            source, int(36 * scale - source.rect["width"] / 2),
            int(44 * scale - source.rect["height"] / 2)).click().perform()
        n = size or 8
        cell = driver.find_elements(By.CSS_SELECTOR, "#panel-coefficients .grid > div")[1 * n + 2]
        ActionChains(driver).move_to_element(cell).perform()
        driver.execute_script("document.activeElement.blur();")
        time.sleep(0.3)
        driver.save_screenshot(str(out))
    finally:
        driver.quit()


def main():
    out_dir = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else ROOT / "docs"
    out_dir.mkdir(parents=True, exist_ok=True)
    handler = functools.partial(Quiet, directory=str(SITE))
    httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=httpd.serve_forever, daemon=True).start()
    url = f"http://127.0.0.1:{httpd.server_address[1]}/"
    try:
        shoot(url, 1280, 800, out_dir / "page.png", inspect=False)
        shoot(url, 1280, 800, out_dir / "page-inspector.png")
        shoot(url, 390, 844, out_dir / "page-phone.png", inspect=False)
        shoot(url, 1280, 800, out_dir / "page-compare.png", compare=True)
        shoot(url, 390, 844, out_dir / "page-compare-phone.png", compare=True)
        shoot(url, 1280, 800, out_dir / "page-inspector-16.png", size=16)
        shoot(url, 1280, 800, out_dir / "page-compare-block.png", compare=True,
              figure="error-block")
    finally:
        httpd.shutdown()
    print("Wrote page.png, page-inspector.png, page-phone.png, page-compare.png, "
          f"page-compare-phone.png, page-inspector-16.png and page-compare-block.png in {out_dir}")


if __name__ == "__main__":
    main()

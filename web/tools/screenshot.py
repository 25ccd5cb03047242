#!/usr/bin/env python3
"""Takes the page's screenshots for the docs: headless Chromium at 1280 x 800 and at a phone's
390 x 844, the bundled picture processed at N = 3; at 1280 x 800 once more with the block at
32, 40 inspected, and with the block of 16 x 16 at 32, 32; Compare opened at N = 3 (K = 10), at
1280 x 800 and on the phone, showing "Error against block size", and while its PSNR rate figure
is worked out; and Colour opened at Q = 50,
4:2:0, at 1280 x 800, on the phone and at 1280 x 800 on a 2x screen.

    web/tools/screenshot.py [OUT_DIR [NAME...]]   (default docs/, every picture; needs
                                                  scripts/web --build first)

NAMEs (page, page-inspector, page-phone, page-compare, page-compare-phone, page-inspector-16,
page-compare-block, page-working, page-colour, page-colour-phone, page-colour-2x) take only those
pictures; page-working is Compare while its PSNR rate figure is worked out, the progress
indicator showing.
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


def settle(driver):
    """Waits until the page's worker has answered everything asked of it."""
    for _ in range(600):
        if driver.execute_script("const d = document.body.dataset;"
                                 "return d.worker && d.working === '0';"):
            return
        time.sleep(0.05)


def shoot(url, width, height, out, inspect=True, compare=False, colour=False, scale=1,
          size=None, figure=None, working=False):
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
                               {"width": width, "height": height, "deviceScaleFactor": scale,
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
        if colour:
            driver.find_element(By.ID, "colour-open").click()
            for _ in range(200):
                if driver.execute_script("return document.body.dataset.colourShown"):
                    break
                time.sleep(0.05)
            quality = driver.find_element(By.ID, "colour-quality")
            quality.send_keys(Keys.CONTROL, "a")
            quality.send_keys("50", Keys.TAB)
            for _ in range(200):
                if driver.execute_script("const d = document.body.dataset;"
                                         "return d.colourShown === d.colourAsked;"):
                    break
                time.sleep(0.05)
            driver.execute_script("document.activeElement.blur();"
                                  "document.getElementById('colour').scrollIntoView();")
            time.sleep(0.3)
            driver.save_screenshot(str(out))
            return
        if compare:
            driver.find_element(By.ID, "compare-open").click()
            for _ in range(200):
                if driver.execute_script("return document.body.dataset.compareShown"):
                    break
                time.sleep(0.05)
            settle(driver)
            if working:
                # libjpeg's curve too, so that the work lasts about half a second.
                driver.execute_script(
                    "document.querySelector('[data-rate=\"libjpeg\"]').checked = true;")
            if figure:
                Select(driver.find_element(By.ID, "compare-figure")).select_by_value(figure)
            if working:
                # While the worker is at it: the progress indicator in the corner, the chart
                # shown dimmed.
                for _ in range(200):
                    if driver.execute_script("return !document.getElementById('working').hidden"):
                        break
                    time.sleep(0.01)
                time.sleep(0.12)
                driver.save_screenshot(str(out))
                return
            settle(driver)
            driver.execute_script("document.activeElement.blur();"
                                  "document.getElementById('compare').scrollIntoView();")
            time.sleep(0.3)
            driver.save_screenshot(str(out))
            return
        settle(driver)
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
    pictures = {
        "page": (1280, 800, {"inspect": False}),
        "page-inspector": (1280, 800, {}),
        "page-phone": (390, 844, {"inspect": False}),
        "page-compare": (1280, 800, {"compare": True}),
        "page-compare-phone": (390, 844, {"compare": True}),
        "page-inspector-16": (1280, 800, {"size": 16}),
        "page-compare-block": (1280, 800, {"compare": True, "figure": "error-block"}),
        "page-working": (1280, 800, {"compare": True, "figure": "psnr-rate", "working": True}),
        "page-colour": (1280, 800, {"colour": True}),
        "page-colour-phone": (390, 844, {"colour": True}),
        "page-colour-2x": (1280, 800, {"colour": True, "scale": 2}),
    }
    names = sys.argv[2:] or list(pictures)
    for name in names:
        if name not in pictures:
            sys.exit(f"screenshot.py: no picture {name!r}; there are {', '.join(pictures)}")
    try:
        for name in names:
            width, height, options = pictures[name]
            shoot(url, width, height, out_dir / f"{name}.png", **options)
    finally:
        httpd.shutdown()
    print(f"Wrote {', '.join(name + '.png' for name in names)} in {out_dir}")


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""The page in headless Chromium, driven by Selenium: served from 127.0.0.1 by an http.server this
test starts on a free port, and as the single file opened from disk. Its pictures, texts and
figures are held against the native programs: zonal-cli and zonal-inspect-block.

Run one group: page_test.py PixelsTest. The environment names the builds (see CMakeLists.txt).
A missing browser, driver or web build is a failure, never a skip.
"""
import base64
import functools
import http.server
import io
import os
import pathlib
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import zlib

from PIL import Image
from selenium import webdriver
from selenium.webdriver.chrome.options import Options
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.select import Select

WEB_BUILD = pathlib.Path(os.environ["ZONAL_WEB_BUILD"])
SITE = WEB_BUILD / "site"
SINGLE = WEB_BUILD / "zonal.html"
CLI = os.environ["ZONAL_CLI"]
INSPECT = os.environ["ZONAL_INSPECT_BLOCK"]
SAME_SIZE = os.environ["ZONAL_SAME_SIZE"]
SOURCE = pathlib.Path(os.environ["ZONAL_SOURCE_DIR"])
DATA = SOURCE / "tests" / "data"
DEMO = SOURCE / "samples" / "demo.bmp"
CHROMIUM = "/usr/bin/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"

# One picture of each way in: the core's BMP reader, and the browser's PNG and JPEG decoders.
PICTURES = [
    DATA / "bmpsuite" / "g" / "rgb24.bmp",
    DATA / "pngsuite" / "basn2c08.png",
    DATA / "jpeg" / "testorig.jpg",
]


def run(*args):
    return subprocess.run(args, capture_output=True, text=True, check=False)


def cli_message(path):
    """What the window's error box says for a file: zonal-cli's message as the box shows it."""
    out = run(CLI, str(path), os.path.join(tempfile.gettempdir(), "zonal-never-written.png"))
    assert out.returncode == 1, out
    message = out.stderr.removeprefix("zonal-cli: ").rstrip("\n")
    return message + "." if message and message[-1] > "." else message


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


class Server:
    """The site, served on 127.0.0.1 at a free port until stopped."""

    def __init__(self, directory):
        handler = functools.partial(QuietHandler, directory=str(directory))
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.url = f"http://127.0.0.1:{self.httpd.server_address[1]}/"
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def stop(self):
        self.httpd.shutdown()
        self.httpd.server_close()


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript"}

    def log_message(self, *args):
        pass


def start_browser(width, height, profile, downloads=None):
    for path in (CHROMIUM, CHROMEDRIVER):
        if not os.access(path, os.X_OK):
            raise RuntimeError(f"{path} is missing: scripts/deps installs it")
    options = Options()
    options.binary_location = CHROMIUM
    if downloads:
        options.add_experimental_option("prefs", {"download.default_directory": str(downloads),
                                                  "download.prompt_for_download": False})
    for argument in ("--no-sandbox", "--headless=new", "--disable-gpu",
                     "--disable-background-networking", "--disable-component-update",
                     "--disable-sync", "--no-first-run", "--disable-extensions",
                     f"--user-data-dir={profile}", f"--window-size={width},{height}"):
        options.add_argument(argument)
    driver = webdriver.Chrome(options=options, service=Service(CHROMEDRIVER))
    # The viewport itself, whatever the window's frame takes.
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                           {"width": width, "height": height, "deviceScaleFactor": 1,
                            "mobile": width < 600})
    return driver


class PageTest(unittest.TestCase):
    """A browser on the served page, for the whole group."""

    served = True
    viewport = (1280, 800)

    @classmethod
    def setUpClass(cls):
        for path in (SITE / "index.html", SINGLE):
            if not path.is_file():
                raise RuntimeError(f"{path} is missing: scripts/web --build makes it")
        cls.temp = pathlib.Path(tempfile.mkdtemp(prefix="zonal-page-"))
        cls.server = Server(SITE) if cls.served else None
        try:
            cls.downloads = cls.temp / "downloads"
            cls.downloads.mkdir()
            cls.driver = start_browser(*cls.viewport, cls.temp / "profile", cls.downloads)
        except Exception:
            if cls.server:
                cls.server.stop()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        if cls.server:
            cls.server.stop()
        shutil.rmtree(cls.temp, ignore_errors=True)

    def setUp(self):
        self.load()

    # ----- driving the page -----

    @property
    def url(self):
        return self.server.url if self.served else SINGLE.resolve().as_uri()

    def settle(self, seconds=60):
        """Waits until the page's worker has answered every request asked so far: the charts,
        pictures and texts it works out are then drawn."""
        end = time.monotonic() + seconds
        while self.driver.execute_script("return document.body.dataset.working || '0'") != "0":
            if time.monotonic() > end:
                self.fail("timed out waiting for the page's worker")
            time.sleep(0.01)

    def js(self, script, *args):
        self.settle()
        return self.driver.execute_script(script, *args)

    def wait(self, condition, what, seconds=20):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            value = condition()
            if value:
                return value
            time.sleep(0.02)
        self.fail(f"timed out waiting for {what}")

    def load(self):
        self.driver.get(self.url)
        self.wait(lambda: self.js("return document.body.dataset.shownAt"), "the bundled picture")

    def element(self, id_):
        self.settle()
        return self.driver.find_element(By.ID, id_)

    def open(self, path):
        before = int(self.js("return document.body.dataset.opens || '0'"))
        self.element("open").send_keys(str(path))
        self.wait(lambda: int(self.js("return document.body.dataset.opens || '0'")) > before,
                  f"opening {path}")

    def keys(self, id_, *keys):
        element = self.element(id_)
        element.send_keys(*keys)

    def type_number(self, id_, value):
        """Types a number over a box's whole text, as a learner would."""
        self.keys(id_, Keys.CONTROL, "a")
        self.keys(id_, str(value))

    def set_zone(self, n):
        self.keys("n", Keys.HOME, *[Keys.ARROW_RIGHT] * (n - 1))
        self.assertEqual(self.element("n-value").text, str(n))

    def canvas_rgba(self, id_):
        data = self.js("""
            const c = document.getElementById(arguments[0]);
            const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
            let s = '';
            for (let i = 0; i < d.length; i += 32768) s += String.fromCharCode(...d.subarray(i, i + 32768));
            return btoa(s);""", id_)
        return base64.b64decode(data)

    def error_text(self):
        return self.js("const e = document.getElementById('error');"
                       "return e.hidden ? null : document.getElementById('error-text').textContent;")

    def capture_clipboard(self):
        self.js("window.copied = []; navigator.clipboard.writeText = async (t) => { window.copied.push(t); };")

    def copied(self):
        return self.js("return window.copied")


class PixelsTest(PageTest):
    def test_result_equals_zonal_cli(self):
        for picture in PICTURES:
            with self.subTest(picture=picture.name):
                self.open(picture)
                self.assertIsNone(self.error_text())
                self.set_zone(3)
                self.element("process").click()
                want = self.temp / "want.png"
                out = run(CLI, "--zone", "3", str(picture), str(want))
                self.assertEqual(out.returncode, 0, out.stderr)
                grey = Image.open(want).convert("L").tobytes()
                rgba = self.canvas_rgba("result")
                self.assertEqual(rgba[0::4], grey)
                self.assertEqual(rgba[1::4], grey)
                self.assertEqual(rgba[2::4], grey)
                self.assertEqual(set(rgba[3::4]), {255})

    def test_no_request_leaves_the_origin(self):
        self.open(PICTURES[1])
        self.element("process").click()
        names = self.js("return performance.getEntriesByType('resource').map(e => e.name)")
        self.assertTrue(names)
        for name in names:
            self.assertTrue(name.startswith(self.server.url) or name.startswith(("data:", "blob:")),
                            name)


class SingleFileTest(PixelsTest):
    """The same pictures through the one-file page, opened from disk."""

    served = False

    def test_no_request_leaves_the_origin(self):
        names = self.js("return performance.getEntriesByType('resource').map(e => e.name)")
        self.assertEqual([n for n in names if not n.startswith(("data:", "blob:"))], [])


class ControlsTest(PageTest):
    def test_slider_keys_and_limits(self):
        self.assertEqual(self.element("n").get_attribute("value"), "14")
        self.assertEqual(self.element("n-value").text, "14")
        # Left, Up and Page Up lower N by one; Right, Down and Page Down raise it; Home and End
        # go to the ends, which hold.
        for key, want in [(Keys.ARROW_LEFT, 13), (Keys.ARROW_UP, 12), (Keys.PAGE_UP, 11),
                          (Keys.ARROW_RIGHT, 12), (Keys.ARROW_DOWN, 13), (Keys.PAGE_DOWN, 14),
                          (Keys.ARROW_RIGHT, 14), (Keys.HOME, 1), (Keys.ARROW_LEFT, 1),
                          (Keys.PAGE_UP, 1), (Keys.END, 14)]:
            self.keys("n", key)
            self.assertEqual(self.element("n-value").text, str(want))
            self.assertEqual(self.element("n").get_attribute("value"), str(want))

    def test_progress_fills_once_a_pass_and_wraps(self):
        progress = self.element("progress")
        self.assertEqual(progress.get_attribute("value"), "0")
        self.assertEqual(progress.get_attribute("max"), "800")
        # 50 steps of 16: full after a pass; the next pass wraps round and fills it again.
        for _ in range(2):
            self.element("process").click()
            self.assertEqual(progress.get_attribute("value"), "800")
        self.assertEqual(self.js("return document.getElementById('progress').value"), 800)

    def test_keyboard_only(self):
        # Tab from a fresh page reaches the slider, "Process", the views and the file controls in
        # the window's order.
        order = []
        for _ in range(6):
            ActionChains(self.driver).send_keys(Keys.TAB).perform()
            order.append(self.js("return document.activeElement.id"))
        self.assertEqual(order, ["n", "process", "source", "result", "open", "save"])
        self.element("result").send_keys(Keys.ENTER)
        self.assertEqual(self.element("inspector-title").text, "Block 0, 0")

    def test_phone_stacks_the_views(self):
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                                    {"width": 390, "height": 844, "deviceScaleFactor": 1,
                                     "mobile": True})
        try:
            self.load()
            source = self.element("source").rect
            result = self.element("result").rect
            self.assertGreaterEqual(result["y"], source["y"] + source["height"])
            self.assertLessEqual(source["x"] + source["width"], 390)
            width = self.js("return document.documentElement.scrollWidth")
            self.assertLessEqual(width, 390)
        finally:
            self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                                        {"width": 1280, "height": 800, "deviceScaleFactor": 1,
                                         "mobile": False})


class ErrorsTest(PageTest):
    def assert_refused_and_kept(self, path, message):
        self.set_zone(3)
        self.element("process").click()
        before = (self.canvas_rgba("source"), self.canvas_rgba("result"))
        self.open(path)
        self.assertEqual(self.error_text(), message)
        self.assertEqual((self.canvas_rgba("source"), self.canvas_rgba("result")), before)
        self.element("error-ok").click()
        self.assertIsNone(self.error_text())

    def test_malformed_bmp(self):
        path = DATA / "bmpsuite" / "b" / "badplanes.bmp"
        self.assertEqual(cli_message(path), "Bitmap image is not valid.")
        self.assert_refused_and_kept(path, cli_message(path))

    def test_damaged_png(self):
        path = DATA / "pngsuite" / "xhdn0g08.png"  # the header chunk's CRC is wrong
        self.assert_refused_and_kept(path, cli_message(path))

    def test_huge_png_refused_before_decoding(self):
        path = self.temp / "huge.png"
        header = struct.pack(">IIBBBBB", 100000, 100000, 8, 2, 0, 0, 0)
        path.write_bytes(b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header) +
                         png_chunk(b"IDAT", zlib.compress(b"\0" * 100)) + png_chunk(b"IEND", b""))
        self.js("window.decodes = 0; const decode = window.createImageBitmap;"
                "window.createImageBitmap = (...a) => { ++window.decodes; return decode(...a); };")
        self.assert_refused_and_kept(path, cli_message(path))
        self.assertEqual(self.js("return window.decodes"), 0)
        self.assertIn("Code: 12.", cli_message(path))


class InspectorTest(PageTest):
    def native_text(self, x0, y0, n):
        out = run(INSPECT, str(DEMO), str(x0), str(y0), str(n))
        self.assertEqual(out.returncode, 0, out.stderr)
        return out.stdout

    def page_text(self):
        return self.js("return document.getElementById('inspector-text').textContent")

    def click_pixel(self, id_, x, y):
        canvas = self.element(id_)
        rect = canvas.rect
        scale = rect["width"] / 400
        ActionChains(self.driver).move_to_element_with_offset(
            canvas, int((x + 0.5) * scale - rect["width"] / 2),
            int((y + 0.5) * scale - rect["height"] / 2)).click().perform()

    def test_block_numbers_follow_the_slider(self):
        self.click_pixel("source", 28, 45)
        self.assertEqual(self.element("inspector-title").text, "Block 24, 40")
        self.assertEqual(self.page_text(), self.native_text(24, 40, 14))
        self.keys("n", Keys.HOME)
        self.assertEqual(self.page_text(), self.native_text(24, 40, 1))
        self.assertEqual(self.element("kept-caption").text, "N = 1: 3 of 64 kept")

    def test_keys_copy_and_close(self):
        self.click_pixel("result", 399, 0)
        self.assertEqual(self.element("inspector-title").text, "Block 392, 0")
        self.capture_clipboard()
        inspector = self.element("inspector")
        self.element("inspector-copy").click()
        # The arrows stop at the area's edges.
        self.element("inspector-copy").send_keys(Keys.ARROW_RIGHT, Keys.ARROW_DOWN, Keys.ARROW_LEFT)
        self.assertEqual(self.element("inspector-title").text, "Block 384, 8")
        self.element("inspector-copy").send_keys(Keys.CONTROL, "c")
        self.assertEqual(self.copied(), [self.native_text(392, 0, 14), self.native_text(384, 8, 14)])
        self.element("inspector-copy").send_keys(Keys.ESCAPE)
        self.assertFalse(inspector.is_displayed())

    def test_basis_pattern_on_hover(self):
        self.click_pixel("source", 0, 0)
        cell = self.driver.find_elements(By.CSS_SELECTOR, "#panel-coefficients .grid > div")[8 * 2 + 1]
        ActionChains(self.driver).move_to_element(cell).perform()
        self.assertEqual(self.element("basis-caption").text.splitlines()[0], "Basis u = 1, v = 2")


class CurveTest(PageTest):
    def test_copy_gives_the_sweep(self):
        self.wait(lambda: self.js("return document.getElementById('curve-text').textContent"),
                  "the quality curve")
        self.capture_clipboard()
        self.element("curve-copy").click()
        want = run(CLI, "--sweep", str(DEMO))
        self.assertEqual(want.returncode, 0, want.stderr)
        self.assertEqual(self.copied(), [want.stdout])
        # The caption at N = 3 gives that row's figures as the page writes them: PSNR to two
        # places, and the coefficients kept.
        header, *lines = [line.split("\t") for line in want.stdout.splitlines()]
        row = next(dict(zip(header, line)) for line in lines if line[0] == "3")
        self.keys("n", Keys.HOME, Keys.ARROW_RIGHT, Keys.ARROW_RIGHT)
        caption = self.element("curve-caption").text
        self.assertTrue(caption.startswith(f"N = 3: PSNR {float(row['psnr_db']):.2f} dB"), caption)
        self.assertTrue(caption.endswith(f", {row['kept']} of 64 coefficients kept"), caption)


class MethodsTest(PageTest):
    """A transform and a rule other than the zonal DCT: the result, the inspector and the curve
    equal zonal-cli's and the core's for the same method."""

    def test_method_applies_to_process_inspector_and_curve(self):
        for transform, rule in [("wht", "largest"), ("klt", "zigzag")]:
            with self.subTest(method=f"{transform} {rule}"):
                Select(self.element("transform")).select_by_value(transform)
                Select(self.element("rule")).select_by_value(rule)
                keep = self.element("k")
                keep.clear()
                keep.send_keys("10")
                self.element("process").click()
                want = self.temp / "want.png"
                method = ["--transform", transform, "--select", rule]
                out = run(CLI, *method, "--keep", "10", str(DEMO), str(want))
                self.assertEqual(out.returncode, 0, out.stderr)
                grey = Image.open(want).convert("L").tobytes()
                self.assertEqual(self.canvas_rgba("result")[0::4], grey)

                InspectorTest.click_pixel(self, "source", 28, 45)
                native = run(INSPECT, str(DEMO), "24", "40", "10", transform, rule)
                self.assertEqual(native.returncode, 0, native.stderr)
                self.assertEqual(self.js("return document.getElementById('inspector-text').textContent"),
                                 native.stdout)
                self.assertEqual(self.element("kept-caption").text, "K = 10: 10 of 64 kept")

                self.capture_clipboard()
                self.element("curve-copy").click()
                sweep = run(CLI, "--sweep", *method, str(DEMO))
                self.assertEqual(sweep.returncode, 0, sweep.stderr)
                self.assertEqual(self.copied(), [sweep.stdout])


def rd_rows(picture, coder):
    """zonal-cli --rd's header and the rows of one coder, as text."""
    out = run(CLI, "--rd", str(picture))
    assert out.returncode == 0, out.stderr
    lines = out.stdout.splitlines(keepends=True)
    return lines[0] + "".join(line for line in lines[1:] if line.startswith(coder + "\t"))


class CodersTest(PageTest):
    """The coders in the method choosers: the result, the inspector and the rate curve equal
    zonal-cli --coder's picture, the desktop inspector's text and zonal-cli --rd's rows."""

    def choose_coder(self, coder, parameter):
        Select(self.element("transform")).select_by_value(coder)
        self.assertTrue(self.element("coder-parameter").is_displayed())
        self.assertFalse(self.element("rule").is_enabled())
        self.type_number("coder-parameter", parameter)

    def native_block(self, coder, parameter):
        out = run(INSPECT, str(DEMO), "24", "40", str(parameter), coder)
        self.assertEqual(out.returncode, 0, out.stderr)
        return out.stdout

    def test_coder_applies_to_process_inspector_and_curve(self):
        for coder, option, parameter in [("jpeg", "--quality", 30), ("allocation", "--budget", 100),
                                         ("libjpeg", "--quality", 60)]:
            with self.subTest(coder=coder):
                self.choose_coder(coder, parameter)
                self.assertEqual(self.element("coder-letter").text,
                                 "B" if coder == "allocation" else "Q")
                self.element("process").click()
                want = self.temp / "want.png"
                out = run(CLI, "--coder", coder, option, str(parameter), str(DEMO), str(want))
                self.assertEqual(out.returncode, 0, out.stderr)
                grey = Image.open(want).convert("L").tobytes()
                self.assertEqual(self.canvas_rgba("result")[0::4], grey)

                InspectorTest.click_pixel(self, "source", 28, 45)
                text = self.js("return document.getElementById('inspector-text').textContent")
                note = self.element("inspector-note")
                # libjpeg's own DCT has no exact block: its block is jpeg's at the same Q.
                self.assertEqual(text, self.native_block(
                    "jpeg" if coder == "libjpeg" else coder, parameter))
                self.assertEqual(note.is_displayed(), coder == "libjpeg")
                # The first grid shows the text's first grid: Z, or the bits of each position.
                grid_title = "table" if coder != "allocation" else "allocation"
                lines = text.splitlines()
                at = lines.index(grid_title)
                cells = [c.text for c in self.driver.find_elements(
                    By.CSS_SELECTOR, "#panel-coder .panel:first-child .grid > div")]
                self.assertEqual(cells, [v for line in lines[at + 1:at + 9] for v in line.split("\t")])
                kept = text.splitlines()[1].split("\t")[4]
                self.assertEqual(self.element("kept-caption").text,
                                 f"B = {parameter}: {kept} of 64 given bits" if coder == "allocation"
                                 else f"Q = {parameter}: {kept} of 64 quantized to non-zero")
                if coder == "jpeg":
                    dc, ac, total = lines[-1].split("\t")[1:]
                    self.assertIn(f"Bits: {dc} DC + {ac} AC = {total}",
                                  self.element("inspector-figures").text)

                self.capture_clipboard()
                self.element("curve-copy").click()
                self.assertEqual(self.copied(), [rd_rows(DEMO, coder)])
                caption = self.element("curve-caption").text
                self.assertTrue(caption.startswith(("B = " if coder == "allocation" else "Q = ") +
                                                   f"{parameter if coder != 'allocation' else 96}:"),
                                caption)

    def test_quality_moves_the_inspector_and_the_mark_and_back_to_a_method(self):
        self.choose_coder("jpeg", 75)
        InspectorTest.click_pixel(self, "source", 28, 45)
        self.type_number("coder-parameter", 10)
        self.assertEqual(self.js("return document.getElementById('inspector-text').textContent"),
                         self.native_block("jpeg", 10))
        self.assertTrue(self.element("curve-caption").text.startswith("Q = 10: "))
        # Out of range, the box comes back to the nearest end once left.
        self.type_number("coder-parameter", 250)
        self.keys("coder-parameter", Keys.TAB)
        self.assertEqual(self.element("coder-parameter").get_attribute("value"), "100")
        # Back to the zonal DCT: the rule and the slider's N again, and the sweep.
        Select(self.element("transform")).select_by_value("dct")
        self.assertFalse(self.element("coder-parameter").is_displayed())
        self.assertTrue(self.element("rule").is_enabled())
        self.assertEqual(self.js("return document.getElementById('inspector-text').textContent"),
                         InspectorTest.native_text(self, 24, 40, 14))


class SaveJpegTest(PageTest):
    """"Save as JPEG" downloads zonal-cli --coder jpeg --quality Q --zone N's file, byte for
    byte."""

    def saved(self, name):
        path = self.downloads / name
        self.wait(lambda: path.is_file() and path.stat().st_size > 0 and not any(
            p.suffix == ".crdownload" for p in self.downloads.iterdir()), f"the download {name}")
        return path.read_bytes()

    def test_file_equals_zonal_cli(self):
        self.driver.execute_cdp_cmd("Browser.setDownloadBehavior",
                                    {"behavior": "allow", "downloadPath": str(self.downloads)})
        for picture in (DEMO, PICTURES[2]):
            if picture != DEMO:
                self.open(picture)
            for n, q in [(3, 75), (14, 20)]:
                with self.subTest(picture=picture.name, n=n, q=q):
                    self.set_zone(n)
                    self.type_number("jpeg-quality", q)
                    self.element("save-jpeg").click()
                    name = f"{picture.stem}-{n}-q{q}.jpg"
                    got = self.saved(name)
                    want = self.temp / "want.jpg"
                    out = run(CLI, "--coder", "jpeg", "--quality", str(q), "--zone", str(n),
                              str(picture), str(want))
                    self.assertEqual(out.returncode, 0, out.stderr)
                    self.assertEqual(got, want.read_bytes())
                    bits = f"{8 * len(got) / 160000:.3f}"
                    self.assertEqual(self.element("jpeg-told").text,
                                     f"{name}: {len(got)} bytes, {bits} bits per pixel "
                                     f"(zone N = {n}, quality {q})")

    def test_luma_file_equals_zonal_cli(self):
        # With "Luma" on, the file is zonal-cli --channel luma's, and the page says so as the
        # window does.
        self.driver.execute_cdp_cmd("Browser.setDownloadBehavior",
                                    {"behavior": "allow", "downloadPath": str(self.downloads)})
        picture = PICTURES[2]  # a colour photograph
        self.open(picture)
        self.element("luma").click()
        n, q = 5, 60
        self.set_zone(n)
        self.type_number("jpeg-quality", q)
        self.element("save-jpeg").click()
        name = f"{picture.stem}-{n}-q{q}.jpg"
        got = self.saved(name)
        want = self.temp / "want.jpg"
        out = run(CLI, "--channel", "luma", "--coder", "jpeg", "--quality", str(q), "--zone",
                  str(n), str(picture), str(want))
        self.assertEqual(out.returncode, 0, out.stderr)
        self.assertEqual(got, want.read_bytes())
        red = self.temp / "red.jpg"
        out = run(CLI, "--coder", "jpeg", "--quality", str(q), "--zone", str(n), str(picture),
                  str(red))
        self.assertEqual(out.returncode, 0, out.stderr)
        self.assertNotEqual(got, red.read_bytes())  # the luma is not the red component
        bits = f"{8 * len(got) / 160000:.3f}"
        self.assertEqual(self.element("jpeg-told").text,
                         f"{name}: {len(got)} bytes, {bits} bits per pixel "
                         f"(zone N = {n}, quality {q}, luma)")

    def test_keyboard_and_labels(self):
        self.driver.execute_cdp_cmd("Browser.setDownloadBehavior",
                                    {"behavior": "allow", "downloadPath": str(self.downloads)})
        self.assertEqual(self.js("return document.getElementById('jpeg-quality').labels[0].textContent"),
                         "JPEG quality")
        self.assertEqual(self.element("jpeg-quality").get_attribute("value"), "75")
        self.element("save").send_keys(Keys.TAB)
        self.assertEqual(self.js("return document.activeElement.id"), "jpeg-quality")
        # A quality out of range is brought to the nearest end: 1 … 100.
        self.type_number("jpeg-quality", 0)
        self.keys("jpeg-quality", Keys.TAB)
        self.assertEqual(self.js("return document.activeElement.id"), "save-jpeg")
        self.assertEqual(self.element("jpeg-quality").get_attribute("value"), "1")
        ActionChains(self.driver).send_keys(Keys.ENTER).perform()
        self.assertTrue(self.saved("demo-14-q1.jpg").startswith(b"\xff\xd8"))


class SaveJpegSingleFileTest(SaveJpegTest):
    """The same files from zonal.html opened from disk."""

    served = False


# ----- Compare, your own mask and luma -----

def table(text):
    """A tab-separated table as a list of rows, each a dict by the header's names."""
    header, *lines = [line.split("\t") for line in text.splitlines()]
    return [dict(zip(header, line)) for line in lines]


@functools.lru_cache(maxsize=None)
def cli_text(*args):
    out = run(CLI, *args)
    assert out.returncode == 0, out.stderr
    return out.stdout


def cli_picture(path, *args):
    """zonal-cli's picture for INPUT with those options, as grey levels."""
    out = run(CLI, *args, str(path[0]), str(path[1]))
    assert out.returncode == 0, out.stderr
    return Image.open(path[1]).convert("L").tobytes()


def same_number(page, cli, decimals):
    """A figure the page holds in full against zonal-cli's, printed to `decimals` places."""
    if cli == "inf":
        return page == float("inf")
    return f"{page:.{decimals}f}" == cli


class CompareDriving(PageTest):
    """Opening Compare and reading its chart."""

    def open_compare(self):
        before = int(self.js("return document.body.dataset.compareShown || '0'"))
        self.element("compare-open").click()
        self.wait(lambda: int(self.js("return document.body.dataset.compareShown || '0'")) > before,
                  "Compare")
        self.assertTrue(self.element("compare").is_displayed())

    def curves(self):
        """Each curve drawn, by its name: its points as the core gave them, (x, value)."""
        drawn = self.js("""return Array.from(document.querySelectorAll('#compare-chart .series'),
                                             (s) => [s.dataset.curve, s.dataset.points]);""")
        return {name: [tuple(float(v) for v in p.split(":")) for p in points.split()]
                for name, points in drawn}

    def choose_figure(self, figure):
        Select(self.element("compare-figure")).select_by_value(figure)

    def assert_method_curves(self, picture, *channel):
        rows = table(cli_text(*channel, "--compare", str(picture)))
        checks = [("psnr", "psnr_db", 4), ("ssim", "ssim", 6), ("energy", "energy", None)]
        for figure, column, decimals in checks:
            self.choose_figure(figure)
            curves = self.curves()
            # The desktop's defaults: dct zone and largest, the other transforms with zigzag.
            self.assertEqual(sorted(curves), sorted(["dct zone", "dct largest", "dft zigzag",
                                                     "wht zigzag", "haar zigzag", "klt zigzag"]))
            for name, points in curves.items():
                want = [r for r in rows if f"{r['transform']} {r['select']}" == name]
                self.assertEqual([int(x) for x, _ in points], [int(r["kept"]) for r in want], name)
                for (_, value), row in zip(points, want):
                    if decimals is None:  # the energy lost, against the share kept
                        self.assertLessEqual(abs(1 - value - float(row[column])), 5e-7, name)
                    else:
                        self.assertTrue(same_number(value, row[column], decimals),
                                        f"{name} K = {row['kept']}: {value} against {row[column]}")


class CompareTest(CompareDriving):
    """Compare's curves are zonal-cli --compare's and --rd's rows, and Copy gives their text."""

    def test_curves_and_copy_equal_zonal_cli(self):
        for picture in (DEMO, PICTURES[1]):
            with self.subTest(picture=picture.name):
                if picture != DEMO:
                    self.load()
                    self.open(picture)
                self.open_compare()
                self.assert_method_curves(picture)
                # K = 64 is exact: its PSNR is drawn at the top, labelled ∞.
                self.choose_figure("psnr")
                self.assertEqual(self.js("""return Array.from(document.querySelectorAll(
                    '#compare-chart .chart-edge-label'), (t) => t.textContent);"""), ["∞"])
                self.capture_clipboard()
                self.element("compare-copy").click()
                self.assertEqual(self.copied(), [cli_text("--compare", str(picture))])

                # The rate figures: jpeg, allocation and the zone at Q = 75 (libjpeg unticked),
                # PSNR and then SSIM against bits per pixel (whose rows need their SSIM too).
                rows = table(cli_text("--rd", str(picture)))
                for figure, column, decimals in [("psnr-rate", "psnr_db", 4),
                                                 ("ssim-rate", "ssim", 6)]:
                    self.choose_figure(figure)
                    curves = self.curves()
                    self.assertEqual(sorted(curves), ["allocation", "jpeg", "zone"], figure)
                    for name, points in curves.items():
                        want = [r for r in rows if r["coder"] == name]
                        self.assertEqual(len(points), len(want), (figure, name))
                        for (rate, value), row in zip(points, want):
                            self.assertTrue(same_number(rate, row["bits_per_pixel"], 4),
                                            (figure, name, row))
                            self.assertTrue(same_number(value, row[column], decimals),
                                            (figure, name, value, row))
                # jpeg at Q and the zone at the slider's N are marked.
                marks = self.js("""return Array.from(document.querySelectorAll('#compare-chart .chart-mark'),
                                                     (m) => m.dataset.point);""")
                self.assertEqual([tuple(float(v) for v in m.split(":")) for m in marks],
                                 [curves["jpeg"][74], curves["zone"][14]])
                self.type_number("compare-quality", 60)
                self.assertTrue(self.element("compare-caption").text.startswith(
                    "Marked: jpeg at Q = 60, zone N = 14"))
                self.element("compare-copy").click()
                self.assertEqual(self.copied()[-1], cli_text("--rd", "--quality", "60", str(picture)))

    def test_k_follows_the_slider_until_set(self):
        self.open_compare()
        self.assertEqual(self.element("compare-k").get_attribute("value"), "64")
        self.set_zone(3)
        self.assertEqual(self.element("compare-k").get_attribute("value"), "10")
        self.assertTrue(self.element("compare-caption").text.startswith(
            "K = 10 coefficients kept per block"))
        self.assertEqual(self.element("compare-left").find_element(
            By.CSS_SELECTOR, ".side-caption").text, "K = 10")
        # Set here, K stays when the slider moves, until it follows again.
        self.type_number("compare-k", 20)
        self.assertFalse(self.element("compare-follow").is_selected())
        self.set_zone(5)
        self.assertEqual(self.element("compare-k").get_attribute("value"), "20")
        self.assertTrue(self.element("compare-caption").text.startswith("K = 20 "))
        self.element("compare-follow").click()
        self.assertEqual(self.element("compare-k").get_attribute("value"), "21")
        self.assertEqual(self.element("compare-k-slider").get_attribute("value"), "21")


class CompareSingleFileTest(CompareTest):
    """The same curves and texts from zonal.html opened from disk."""

    served = False


class ComparePicturesTest(CompareDriving):
    """The two pictures are zonal-cli's for a method and for a coder, and "Same size" picks the
    parameter the desktop picks."""

    def side(self, name):
        return self.element(f"compare-{name}")

    def choose(self, name, value, parameter=None):
        figure = self.side(name)
        Select(figure.find_element(By.CSS_SELECTOR, ".side-choice")).select_by_value(value)
        if parameter is not None:
            box = figure.find_element(By.CSS_SELECTOR, ".side-parameter input")
            box.send_keys(Keys.CONTROL, "a")
            box.send_keys(str(parameter))

    def picture(self, name):
        return self.canvas_rgba(f"compare-{name}-picture")[0::4]

    def text(self, name, part):
        return self.side(name).find_element(By.CSS_SELECTOR, part).text

    def test_pictures_equal_zonal_cli(self):
        self.open_compare()
        self.type_number("compare-k", 10)
        files = (DEMO, self.temp / "want.png")
        cases = [
            ("left", "dct zigzag", None, ["--select", "zigzag", "--keep", "10"], "K = 10"),
            ("right", "dct zone", None, ["--zone", "3"], "N = 3 keeps 10"),
            ("right", "wht largest", None, ["--transform", "wht", "--select", "largest",
                                            "--keep", "10"], "K = 10"),
            ("left", "coder jpeg", 50, ["--coder", "jpeg", "--quality", "50"], None),
            ("right", "coder allocation", 52, ["--coder", "allocation", "--budget", "52"], None),
            ("right", "coder libjpeg", 40, ["--coder", "libjpeg", "--quality", "40"], None),
        ]
        for name, choice, parameter, options, caption in cases:
            with self.subTest(side=name, choice=choice):
                self.choose(name, choice, parameter)
                self.assertEqual(self.picture(name), cli_picture(files, *options))
                report = table(run(CLI, *options, "--report", *map(str, files)).stdout)[0]
                figures = self.text(name, ".side-figures").splitlines()
                mse, psnr = figures[0].removeprefix("MSE ").split(", PSNR ")
                self.assertLessEqual(abs(float(mse) - float(report["mse"])), 0.005 + 1e-6)
                self.assertLessEqual(abs(float(psnr.removesuffix(" dB")) - float(report["psnr_db"])),
                                     0.005 + 1e-6)
                if caption:
                    self.assertEqual(self.text(name, ".side-caption"), caption)
                else:
                    # A coder's bytes and rate are zonal-cli --report's row.
                    size = report["bytes"] if report["bytes"] != "-" else None
                    rate = report["bits_per_pixel"]
                    self.assertTrue(figures[2].endswith(f" bytes, {rate} bits per pixel"), figures)
                    if size:
                        self.assertTrue(figures[2].startswith(f"{size} bytes"), figures)

    def test_same_size_picks_the_desktops_parameter(self):
        self.open_compare()
        for left, parameter, right in [("jpeg", 50, "allocation"), ("allocation", 128, "jpeg"),
                                       ("jpeg", 30, "libjpeg")]:
            with self.subTest(left=f"{left} {parameter}", right=right):
                self.choose("left", f"coder {left}", parameter)
                self.choose("right", f"coder {right}", 1)
                self.element("compare-same-size").click()
                out = run(SAME_SIZE, str(DEMO), left, str(parameter), right)
                self.assertEqual(out.returncode, 0, out.stderr)
                chosen = out.stdout.strip()
                box = self.side("right").find_element(By.CSS_SELECTOR, ".side-parameter input")
                self.assertEqual(box.get_attribute("value"), chosen)
                option = "--budget" if right == "allocation" else "--quality"
                files = (DEMO, self.temp / "want.png")
                self.assertEqual(self.picture("right"),
                                 cli_picture(files, "--coder", right, option, chosen))
                rates = [table(run(CLI, "--coder", coder, opt, str(p), "--report",
                                   *map(str, files)).stdout)[0]["bits_per_pixel"]
                         for coder, opt, p in [(right, option, chosen),
                                               (left, "--budget" if left == "allocation"
                                                else "--quality", parameter)]]
                self.assertEqual(self.text("right", ".side-caption"),
                                 f"{rates[0]} bpp, left {rates[1]} bpp")
        # A method on one side: nothing to match.
        self.choose("left", "dct zone")
        self.assertFalse(self.element("compare-same-size").is_enabled())


class CompareLayoutTest(CompareDriving):
    """Compare fits a 1280 × 800 screen, stays usable on a 390 × 844 and a 360 × 780 phone, and
    every control is reachable with Tab and labelled."""

    def metrics(self, width, height):
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                                    {"width": width, "height": height, "deviceScaleFactor": 1,
                                     "mobile": width < 600})

    def tearDown(self):
        self.metrics(1280, 800)

    def rect(self, id_):
        return self.js("const r = document.getElementById(arguments[0]).getBoundingClientRect();"
                       "return [r.left, r.top, r.right, r.bottom];", id_)

    def test_fits_a_1280_by_800_screen(self):
        self.open_compare()
        left, top, right, bottom = self.rect("compare")
        self.assertGreaterEqual(top, 0)
        self.assertLessEqual(bottom, 800)
        self.assertLessEqual(right, 1280)
        chart = self.rect("compare-chart")
        self.assertGreaterEqual(chart[1], 0)
        self.assertLessEqual(chart[3], 800)
        # The pictures side by side, at 1:1.
        self.assertEqual(self.rect("compare-left-picture")[1], self.rect("compare-right-picture")[1])
        self.assertEqual(self.element("compare-left-picture").rect["width"], 400)
        self.assertLessEqual(self.js("return document.documentElement.scrollWidth"), 1280)

    def test_phone_stacks_and_the_chart_fits_its_width(self):
        for width, height in ((390, 844), (360, 780)):
            with self.subTest(width=width):
                self.metrics(width, height)
                self.load()
                self.open_compare()
                self.assertLessEqual(self.js("return document.documentElement.scrollWidth"), width)
                left, right = self.rect("compare-left-picture"), self.rect("compare-right-picture")
                self.assertGreaterEqual(right[1], left[3])
                self.assertLessEqual(left[2], width)
                # The whole chart on the screen, its K axis to 64, with nothing to scroll.
                chart = self.rect("compare-chart")
                self.assertGreaterEqual(chart[0], 0)
                self.assertLessEqual(chart[2], width)
                box = self.js("const b = document.querySelector('#compare .chart-scroll');"
                              "return [b.scrollWidth, b.clientWidth];")
                self.assertLessEqual(box[0], box[1])
                labels = self.js(
                    "return [...document.querySelectorAll('#compare-chart > text')].map((t) => {"
                    "  const r = t.getBoundingClientRect();"
                    "  return [t.textContent, r.left, r.right, r.height]; });")
                k_end = [label for label in labels if label[0] == "64"]
                self.assertEqual(len(k_end), 1, labels)
                self.assertLessEqual(k_end[0][2], width)
                # Scaled down, the labels stay about as tall as the desktop's 11 px text.
                for text, left_edge, right_edge, tall in labels:
                    self.assertGreaterEqual(left_edge, 0, text)
                    self.assertLessEqual(right_edge, width, text)
                    self.assertGreaterEqual(tall, 10, text)
                for id_ in ("compare-figure", "compare-k", "compare-copy", "compare-same-size"):
                    self.assertLessEqual(self.rect(id_)[2], width, id_)

    def test_keyboard_reaches_every_control_and_each_has_a_label(self):
        self.open_compare()
        controls = self.js("""
            return Array.from(document.querySelectorAll(
                '#compare button, #compare input, #compare select, #luma, #mask-reset, #compare-open'),
              (c) => [c.id || c.dataset.method || c.dataset.rate || c.className,
                      c.tabIndex,
                      (c.labels && c.labels.length > 0 && c.labels[0].textContent.trim()) ||
                        c.getAttribute('aria-label') || c.textContent.trim()]);""")
        for name, tab_index, label in controls:
            self.assertGreaterEqual(tab_index, 0, name)
            self.assertTrue(label, name)
        # Tab goes from Copy through the chart's controls to the pictures' choosers.
        self.js("document.getElementById('compare-copy').focus()")
        reached = []
        for _ in range(40):
            ActionChains(self.driver).send_keys(Keys.TAB).perform()
            reached.append(self.js("const e = document.activeElement;"
                                   "return e.id || e.dataset.method || e.dataset.rate || e.className;"))
        for name in ("compare-close", "compare-figure", "dct zone", "klt largest", "compare-k",
                     "compare-k-slider", "compare-follow", "side-choice"):
            self.assertIn(name, reached)
        # Escape closes Compare and gives the focus back to its button.
        self.keys("compare-k", Keys.ESCAPE)
        self.assertFalse(self.element("compare").is_displayed())
        self.assertEqual(self.js("return document.activeElement.id"), "compare-open")


def zone_mask(n):
    return sum(1 << (v * 8 + u) for u in range(8) for v in range(8) if u + v <= n)


class MaskTest(CompareDriving):
    """Your own mask, clicked in the inspector, is zonal-cli --select mask --mask HEX."""

    def cell(self, u, v):
        return self.driver.find_elements(By.CSS_SELECTOR, "#panel-coefficients .grid > div")[v * 8 + u]

    def inspector_text(self):
        return self.js("return document.getElementById('inspector-text').textContent")

    def assert_mask(self, mask, transform="dct"):
        hex_ = f"{mask:016x}"
        self.assertEqual(self.element("rule").get_attribute("value"), "mask")
        native = run(INSPECT, str(DEMO), "24", "40", "0", transform, "mask", hex_)
        self.assertEqual(native.returncode, 0, native.stderr)
        self.assertEqual(self.inspector_text(), native.stdout)
        self.assertIn(f"mask\t{hex_}\n", native.stdout)
        kept = bin(mask).count("1")
        self.assertEqual(self.element("kept-caption").text, f"K = {kept}: the mask's {kept} kept")

        self.element("process").click()
        files = (DEMO, self.temp / "want.png")
        options = ["--transform", transform, "--select", "mask", "--mask", hex_]
        self.assertEqual(self.canvas_rgba("result")[0::4], cli_picture(files, *options))
        report = run(CLI, *options, "--report", *map(str, files))
        self.assertEqual(report.returncode, 0, report.stderr)
        self.capture_clipboard()
        self.element("curve-copy").click()
        self.assertEqual(self.copied(), [report.stdout])
        row = table(report.stdout)[0]
        self.assertTrue(self.element("curve-caption").text.startswith(
            f"Mask {hex_}: PSNR {float(row['psnr_db']):.2f} dB"))

    def test_clicks_make_the_mask_and_reset_leaves_it(self):
        self.set_zone(3)
        InspectorTest.click_pixel(self, "source", 28, 45)
        self.assertFalse(self.element("mask-reset").is_displayed())
        # The mask starts as the zone's ten; (4, 0) goes in, (0, 1) comes out.
        self.cell(4, 0).click()
        self.assertTrue(self.element("mask-reset").is_displayed())
        self.assertEqual(self.element("mask-reset").text, "Reset to zone 3")
        self.cell(0, 1).click()
        mask = zone_mask(3) | 1 << 4
        mask &= ~(1 << 8)
        self.assert_mask(mask)
        # Another transform keeps the mask.
        Select(self.element("transform")).select_by_value("wht")
        self.assert_mask(mask, "wht")
        Select(self.element("transform")).select_by_value("dct")
        # With the keyboard: the grid takes the focus, the arrows choose, Space toggles.
        self.element("inspector").find_element(By.CSS_SELECTOR, ".grid.coefficients").send_keys(
            Keys.ARROW_RIGHT, Keys.ARROW_RIGHT, Keys.ARROW_DOWN, " ")
        self.assertEqual(self.element("basis-caption").text.splitlines()[0], "Basis u = 2, v = 1")
        self.assertEqual(self.element("inspector-title").text, "Block 24, 40")
        self.assert_mask(mask & ~(1 << (1 * 8 + 2)))
        # "Reset to zone 3": the zone rule again, and no mask among the rules.
        self.element("mask-reset").click()
        self.assertEqual(self.element("rule").get_attribute("value"), "zone")
        self.assertEqual(self.js("return document.querySelector('#rule option[value=mask]')"), None)
        self.assertFalse(self.element("mask-reset").is_displayed())
        self.assertEqual(self.inspector_text(), InspectorTest.native_text(self, 24, 40, 3))

    def test_compare_shows_the_mask(self):
        self.set_zone(3)
        InspectorTest.click_pixel(self, "source", 28, 45)
        self.cell(4, 0).click()
        self.open_compare()
        files = (DEMO, self.temp / "want.png")
        left = self.element("compare-left")
        choice = Select(left.find_element(By.CSS_SELECTOR, ".side-choice"))
        for mask in (zone_mask(3) | 1 << 4, zone_mask(3) | 1 << 4 | 1 << 63):
            hex_ = f"{mask:016x}"
            with self.subTest(mask=hex_):
                # A star at the mask's K and PSNR, named in the legend.
                report = table(run(CLI, "--select", "mask", "--mask", hex_, "--report",
                                   *map(str, files)).stdout)[0]
                point = self.js("return document.querySelector('#compare-chart .chart-mask')"
                                ".dataset.point")
                kept, psnr = point.split(":")
                self.assertEqual(int(kept), int(report["kept"]))
                self.assertTrue(same_number(float(psnr), report["psnr_db"], 4), (psnr, report))
                self.assertIn("your mask (dct)", self.element("compare-chart").text)
                # The last entry of the choosers: its picture is zonal-cli's.
                self.assertEqual(choice.options[-1].text, "dct mask")
                choice.select_by_value("mask")
                self.assertEqual(self.canvas_rgba("compare-left-picture")[0::4],
                                 cli_picture(files, "--select", "mask", "--mask", hex_))
                self.assertEqual(left.find_element(By.CSS_SELECTOR, ".side-caption").text,
                                 f"K = {report['kept']}, your mask")
                self.cell(7, 7).click()  # the next mask; the picture follows it
        # "Reset to zone 3": no mask in the choosers, and the picture shows its method again.
        self.element("mask-reset").click()
        self.assertEqual([o.get_attribute("value") for o in choice.options][-1], "coder allocation")
        self.assertEqual(choice.first_selected_option.get_attribute("value"), "dct zigzag")
        self.assertEqual(self.js("return document.querySelector('#compare-chart .chart-mask')"), None)

    def test_a_coder_leaves_the_mask_and_takes_no_clicks(self):
        InspectorTest.click_pixel(self, "source", 28, 45)
        self.cell(7, 7).click()
        self.assertEqual(self.element("rule").get_attribute("value"), "mask")
        Select(self.element("transform")).select_by_value("jpeg")
        self.assertFalse(self.element("mask-reset").is_displayed())
        before = self.inspector_text()
        self.cell(0, 0).click()
        self.assertEqual(self.inspector_text(), before)
        Select(self.element("transform")).select_by_value("dct")
        self.assertEqual(self.element("rule").get_attribute("value"), "zone")
        self.assertEqual(self.inspector_text(), InspectorTest.native_text(self, 24, 40, 14))


class LumaTest(CompareDriving):
    """With "Luma" every pass reads the luma, as zonal-cli --channel luma does."""

    def test_every_pass_reads_the_luma(self):
        picture = PICTURES[2]  # a colour photograph, through the browser's JPEG decoder
        self.open(picture)
        luma = self.element("luma")
        self.assertFalse(luma.is_selected())
        self.assertEqual(self.js("return document.getElementById('luma').labels[0].textContent.trim()"),
                         "Luma")
        source = self.canvas_rgba("source")
        luma.click()
        files = (picture, self.temp / "want.png")
        self.set_zone(3)
        self.element("process").click()
        self.assertEqual(self.canvas_rgba("result")[0::4],
                         cli_picture(files, "--channel", "luma", "--zone", "3"))
        self.assertEqual(self.canvas_rgba("source"), source)  # the picture as loaded

        self.capture_clipboard()
        self.element("curve-copy").click()
        self.assertEqual(self.copied(), [cli_text("--channel", "luma", "--sweep", str(picture))])
        self.assertTrue(self.element("curve-caption").text.endswith(" (luma)"))

        InspectorTest.click_pixel(self, "source", 28, 45)
        native = run(INSPECT, "--luma", str(picture), "24", "40", "3")
        self.assertEqual(native.returncode, 0, native.stderr)
        self.assertEqual(self.js("return document.getElementById('inspector-text').textContent"),
                         native.stdout)
        self.assertTrue(self.element("kept-caption").text.endswith(" (luma)"))

        self.open_compare()
        self.assertTrue(self.element("compare-caption").text.endswith(" (luma)"))
        rows = table(cli_text("--channel", "luma", "--compare", str(picture)))
        zone = [r for r in rows if r["transform"] == "dct" and r["select"] == "zone"]
        points = self.curves()["dct zone"]
        self.assertEqual([int(x) for x, _ in points], [int(r["kept"]) for r in zone])
        for (_, psnr), row in zip(points, zone):
            self.assertTrue(same_number(psnr, row["psnr_db"], 4), row)

        # Off again: the red component.
        luma.click()
        self.element("process").click()
        self.assertEqual(self.canvas_rgba("result")[0::4], cli_picture(files, "--zone", "3"))
        self.assertFalse(self.element("curve-caption").text.endswith(" (luma)"))

    def test_a_picture_larger_than_the_area(self):
        # Only the 400 x 400 area is read: a picture reaching past it on both sides, opened while
        # "Luma" is on, and the box switched off and on again.
        picture = self.temp / "wide.png"
        Image.frombytes("RGB", (460, 430), bytes(
            (x * 7 + y) % 256 if c == 0 else (x + 3 * y) % 256 if c == 1 else (x * y) % 256
            for y in range(430) for x in range(460) for c in range(3))).save(picture)
        self.element("luma").click()
        self.open(picture)
        files = (picture, self.temp / "want.png")
        want = cli_picture(files, "--channel", "luma", "--zone", "5")
        self.set_zone(5)
        for switches in (0, 2):
            for _ in range(switches):
                self.element("luma").click()
            self.element("process").click()
            self.assertEqual(self.canvas_rgba("result")[0::4], want)
        self.capture_clipboard()
        self.element("curve-copy").click()
        self.assertEqual(self.copied(), [cli_text("--channel", "luma", "--sweep", str(picture))])


# ----- Colour -----

class ColourDriving(PageTest):
    """Opening Colour and setting its choices."""

    def shown(self):
        """How many times the view was drawn, once its last choice is drawn whole (the chart
        follows the pictures a moment later); 0 until then."""
        shown, asked = self.js("return [document.body.dataset.colourShown || '0',"
                               "        document.body.dataset.colourAsked || '0']")
        return int(shown) if shown == asked else 0

    def open_colour(self):
        before = self.shown()
        self.element("colour-open").click()
        self.wait(lambda: self.shown() > before, "Colour")
        self.assertTrue(self.element("colour").is_displayed())

    def choose(self, coder, quality, subsampling):
        before = self.shown()
        Select(self.element("colour-coder")).select_by_value(coder)
        Select(self.element("colour-subsampling")).select_by_value(subsampling)
        self.type_number("colour-quality", quality)
        self.keys("colour-quality", Keys.TAB)
        self.wait(lambda: self.shown() > before, "Colour's new choice")

    def saved(self, name):
        return SaveJpegTest.saved(self, name)

    def curves(self):
        drawn = self.js("""return Array.from(document.querySelectorAll('#colour-chart .series'),
                                             (s) => [s.dataset.curve, s.dataset.points]);""")
        return {name: [tuple(float(v) for v in p.split(":")) for p in points.split()]
                for name, points in drawn}


def cli_rgb(picture, *args):
    """zonal-cli --colour's rebuilt picture for INPUT with those options, as RGB bytes."""
    out_path = pathlib.Path(tempfile.mkdtemp(prefix="zonal-colour-")) / "want.png"
    try:
        out = run(CLI, "--colour", *args, str(picture), str(out_path))
        assert out.returncode == 0, out.stderr
        with Image.open(out_path) as image:
            return image.convert("RGB").tobytes()
    finally:
        shutil.rmtree(out_path.parent, ignore_errors=True)


def rgb_of(rgba):
    return b"".join(rgba[i:i + 3] for i in range(0, len(rgba), 4))


class ColourTest(ColourDriving):
    """Colour's pictures, planes, figures and files are zonal-cli --colour's; its chart and Copy
    are zonal-cli --rd --colour's."""

    CASES = [("jpeg", 75, "420", (200, 200)), ("libjpeg", 30, "422", (200, 400)),
             ("jpeg", 90, "444", (400, 400))]

    def test_views_and_files_equal_zonal_cli(self):
        self.driver.execute_cdp_cmd("Browser.setDownloadBehavior",
                                    {"behavior": "allow", "downloadPath": str(self.downloads)})
        # The core's BMP reader, the browser's JPEG decoder, and a PNG with transparency (over
        # white, as zonal-cli composes it).
        for picture in (DEMO, PICTURES[2], DATA / "pngsuite" / "basn6a08.png"):
            if picture != DEMO:
                self.open(picture)
            if not self.element("colour").is_displayed():
                self.open_colour()
            for coder, q, sampling, chroma in self.CASES:
                with self.subTest(picture=picture.name, coder=coder, q=q, sampling=sampling):
                    self.choose(coder, q, sampling)
                    options = ("--coder", coder, "--quality", str(q), "--subsampling", sampling)
                    self.assertEqual(rgb_of(self.canvas_rgba("colour-result")),
                                     cli_rgb(picture, *options))
                    report = run(CLI, "--colour", "--report", *options, str(picture),
                                 str(self.temp / "report.png"))
                    self.assertEqual(report.returncode, 0, report.stderr)
                    line = self.js("return document.getElementById('colour-figures').dataset.line")
                    self.assertEqual(line, report.stdout.splitlines()[1] + "\n")
                    row = table(report.stdout)[0]
                    figures = self.element("colour-figures").text
                    self.assertIn(f"{row['bytes']} bytes", figures)
                    self.assertIn(f"PSNR of Y alone: {float(row['psnr_y_db']):.2f} dB", figures)
                    sizes = [self.js(f"const c = document.getElementById('{id_}');"
                                     "return [c.width, c.height];")
                             for id_ in ("colour-y", "colour-cb", "colour-cr")]
                    self.assertEqual(sizes, [[400, 400], list(chroma), list(chroma)])
                    self.assertEqual(self.element("colour-cb-caption").text,
                                     f"Cb: {chroma[0]} × {chroma[1]}")
                    self.assertFalse(self.element("colour-note").is_displayed())

                    self.element("colour-save").click()
                    name = f"{picture.stem}-{coder}-q{q}-{sampling}.jpg"
                    got = self.saved(name)
                    want = self.temp / "want.jpg"
                    out = run(CLI, "--colour", *options, str(picture), str(want))
                    self.assertEqual(out.returncode, 0, out.stderr)
                    self.assertEqual(got, want.read_bytes())
                    self.assertTrue(self.element("colour-told").text.startswith(
                        f"{name}: {len(got)} bytes, "), self.element("colour-told").text)
                    (self.downloads / name).unlink()
            # The area itself, in colour: the picture's top-left 400 x 400, white past it (the
            # picture with transparency is left to the coders' comparisons above).
            if picture.suffix != ".png":
                with Image.open(picture) as image:
                    area = Image.new("RGB", (400, 400), (255, 255, 255))
                    area.paste(image.convert("RGB").crop((0, 0, min(image.width, 400),
                                                          min(image.height, 400))))
                self.assertEqual(rgb_of(self.canvas_rgba("colour-source")), area.tobytes())

    def test_chart_and_copy_equal_zonal_cli(self):
        self.open_colour()
        rows = table(cli_text("--rd", "--colour", str(DEMO)))
        self.assertEqual(len(rows), 600)
        for coder in ("jpeg", "libjpeg"):
            self.choose(coder, 50, "420")
            curves = self.curves()
            self.assertEqual(sorted(curves), ["420", "422", "444"])
            for sampling, points in curves.items():
                want = [r for r in rows if r["coder"] == coder and r["subsampling"] == sampling]
                self.assertEqual(len(points), 100)
                for (bpp, psnr), row in zip(points, want):
                    self.assertTrue(same_number(bpp, row["bits_per_pixel"], 4), row)
                    self.assertTrue(same_number(psnr, row["psnr_db"], 4), row)
            marked = self.js("return document.querySelector('#colour-chart .chart-mark')"
                             ".dataset.point")
            row = next(r for r in rows if r["coder"] == coder and r["subsampling"] == "420"
                       and r["parameter"] == "50")
            bpp, psnr = (float(v) for v in marked.split(":"))
            self.assertTrue(same_number(bpp, row["bits_per_pixel"], 4))
            self.assertTrue(same_number(psnr, row["psnr_db"], 4))
            self.assertTrue(self.element("colour-caption").text.startswith("Q = 50, 4:2:0: "))
        self.capture_clipboard()
        self.element("colour-copy").click()
        self.assertEqual(self.copied(), [cli_text("--rd", "--colour", str(DEMO))])

    def test_grey_picture_has_a_note_and_luma_changes_nothing(self):
        self.open_colour()
        before = self.canvas_rgba("colour-result")
        self.element("luma").click()  # the Colour view reads red, green and blue all the same
        self.open_colour()
        self.assertEqual(self.canvas_rgba("colour-result"), before)
        self.element("luma").click()

        self.open(DATA / "pngsuite" / "basn0g08.png")  # 8-bit grey
        self.wait(lambda: self.element("colour-note").is_displayed(), "the note")
        self.assertIn("no colour", self.element("colour-note").text)
        for sampling in ("444", "420"):
            self.choose("jpeg", 75, sampling)
            for id_ in ("colour-cb", "colour-cr"):
                self.assertEqual(set(self.canvas_rgba(id_)[0::4]), {128}, id_)
            result = self.canvas_rgba("colour-result")
            self.assertEqual(result[0::4], result[1::4])
            self.assertEqual(result[1::4], result[2::4])

    def test_keyboard_labels_and_phone(self):
        self.open_colour()
        for id_, label in [("colour-coder", "Coder"), ("colour-quality", "Quality"),
                           ("colour-subsampling", "Subsampling")]:
            self.assertEqual(self.js(f"return document.getElementById('{id_}').labels[0]"
                                     ".firstChild.textContent.trim()"), label)
        # Tab goes through the choices to "Save as JPEG"; Escape closes and gives the focus back.
        self.element("colour-copy").send_keys(Keys.TAB)
        order = [self.js("return document.activeElement.id")]
        for _ in range(4):
            ActionChains(self.driver).send_keys(Keys.TAB).perform()
            order.append(self.js("return document.activeElement.id"))
        self.assertEqual(order, ["colour-close", "colour-coder", "colour-quality",
                                 "colour-subsampling", "colour-save"])
        ActionChains(self.driver).send_keys(Keys.ESCAPE).perform()
        self.assertFalse(self.element("colour").is_displayed())
        self.assertEqual(self.js("return document.activeElement.id"), "colour-open")

        # On a phone everything stacks within the screen's width.
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                                    {"width": 390, "height": 844, "deviceScaleFactor": 1,
                                     "mobile": True})
        try:
            self.open_colour()
            for id_ in ("colour-source", "colour-result", "colour-chart", "colour-y"):
                rect = self.element(id_).rect
                self.assertLessEqual(rect["x"] + rect["width"], 390 + 0.5, id_)
            self.assertLess(self.element("colour-source").rect["y"],
                            self.element("colour-result").rect["y"])
            self.assertEqual(self.js("return document.documentElement.scrollWidth"), 390)
        finally:
            self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                                        {"width": self.viewport[0], "height": self.viewport[1],
                                         "deviceScaleFactor": 1, "mobile": False})


class ColourSingleFileTest(ColourDriving):
    """Colour's files from zonal.html opened from disk."""

    served = False

    def test_file_equals_zonal_cli(self):
        self.driver.execute_cdp_cmd("Browser.setDownloadBehavior",
                                    {"behavior": "allow", "downloadPath": str(self.downloads)})
        self.open_colour()
        self.choose("libjpeg", 60, "444")
        self.element("colour-save").click()
        got = self.saved("demo-libjpeg-q60-444.jpg")
        want = self.temp / "want.jpg"
        out = run(CLI, "--colour", "--coder", "libjpeg", "--quality", "60", "--subsampling",
                  "444", str(DEMO), str(want))
        self.assertEqual(out.returncode, 0, out.stderr)
        self.assertEqual(got, want.read_bytes())


class BlockSizeTest(CompareDriving):
    """The block size (the chooser "block-size", and Compare's own): the pass, the inspector and
    Compare's pictures, curves and texts at n are zonal-cli --block n's; the figures against
    block size are zonal-cli --block-sweep's rows, and Copy gives its text."""

    def choose_size(self, n, chooser="block-size"):
        Select(self.element(chooser)).select_by_value(str(n))

    def test_pass_and_inspector_at_a_size(self):
        files = (DEMO, self.temp / "want.png")
        self.set_zone(3)
        for n in (2, 4, 32, 8):
            with self.subTest(n=n):
                self.choose_size(n)
                self.element("process").click()
                self.assertEqual(self.canvas_rgba("result")[0::4],
                                 cli_picture(files, "--block", str(n), "--zone", "3"))
        # At 32 × 32 the last blocks start at 384 and reach into the padding past 400.
        self.choose_size(32)
        InspectorTest.click_pixel(self, "result", 399, 399)
        self.assertEqual(self.element("inspector-title").text, "Block 384, 384 (32 × 32)")
        self.element("inspector-copy").send_keys(Keys.ARROW_LEFT, Keys.ARROW_RIGHT, Keys.ARROW_RIGHT)
        self.assertEqual(self.element("inspector-title").text, "Block 384, 384 (32 × 32)")
        self.choose_size(16)
        self.element("process").click()
        self.assertEqual(self.canvas_rgba("result")[0::4],
                         cli_picture(files, "--block", "16", "--zone", "3"))
        # The block of 16 × 16 holding the pixel, its text the core's at that size.
        InspectorTest.click_pixel(self, "source", 40, 50)
        self.assertEqual(self.element("inspector-title").text, "Block 32, 48 (16 × 16)")
        native = run(INSPECT, "--block", "16", str(DEMO), "32", "48", "3", "dct", "zone")
        self.assertEqual(native.returncode, 0, native.stderr)
        self.assertEqual(self.js("return document.getElementById('inspector-text').textContent"),
                         native.stdout)
        self.assertEqual(self.element("kept-caption").text, "N = 3: 10 of 256 kept")
        self.assertTrue(self.driver.find_element(By.CSS_SELECTOR, "#panel-coefficients figcaption")
                        .text.startswith("DCT coefficients c[u][v], u across, v down"))
        # 256 cells too small for numbers; the one under the pointer gives its value beside.
        cells = self.driver.find_elements(By.CSS_SELECTOR, "#panel-source .grid > div")
        self.assertEqual(len(cells), 256)
        self.assertEqual({c.text for c in cells}, {""})
        ActionChains(self.driver).move_to_element(cells[16 * 2 + 5]).perform()
        source = [int(v) for v in native.stdout.split("source\n")[1].split("\n")[2].split("\t")]
        self.assertEqual(self.driver.find_element(By.CSS_SELECTOR, "#panel-source figcaption").text,
                         f"Source at x 5, y 2: {source[5]}")
        coefficient = self.driver.find_elements(By.CSS_SELECTOR,
                                                "#panel-coefficients .grid > div")[16 * 3 + 2]
        ActionChains(self.driver).move_to_element(coefficient).perform()
        self.assertEqual(self.element("basis-caption").text.splitlines()[0], "Basis u = 2, v = 3")
        self.assertEqual(len(self.driver.find_elements(By.CSS_SELECTOR,
                                                       "#panel-basis .grid > div")), 256)
        # Back at 8 × 8: the exact filter's block, as before.
        self.choose_size(8)
        self.assertEqual(self.element("inspector-title").text, "Block 32, 48")
        self.assertEqual(self.js("return document.getElementById('inspector-text').textContent"),
                         run(INSPECT, str(DEMO), "32", "48", "3").stdout)

    def test_compare_at_a_size(self):
        self.choose_size(4)
        self.set_zone(3)
        self.open_compare()
        # K follows the slider: the zone N = 3 keeps 1 + 2 + 3 + 4 = 10 of 16.
        self.assertEqual(self.element("compare-k").get_attribute("value"), "10")
        self.assertEqual(self.element("compare-k").get_attribute("max"), "16")
        rows = table(cli_text("--compare", "--block", "4", str(DEMO)))
        self.choose_figure("psnr")
        for name, points in self.curves().items():
            want = [r for r in rows if f"{r['transform']} {r['select']}" == name]
            self.assertEqual([int(x) for x, _ in points], [int(r["kept"]) for r in want], name)
            for (_, value), row in zip(points, want):
                self.assertTrue(same_number(value, row["psnr_db"], 4), (name, row))
        self.capture_clipboard()
        self.element("compare-copy").click()
        self.assertEqual(self.copied(), [cli_text("--compare", "--block", "4", str(DEMO))])
        # Compare's own chooser is the same choice; both pictures follow it.
        files = (DEMO, self.temp / "want.png")
        self.choose_size(32, "compare-block-size")
        self.assertEqual(Select(self.element("block-size")).first_selected_option.text, "32 × 32")
        self.type_number("compare-k", 100)
        self.assertEqual(self.canvas_rgba("compare-left-picture")[0::4],
                         cli_picture(files, "--block", "32", "--select", "zigzag", "--keep", "100"))
        right = self.element("compare-right")
        Select(right.find_element(By.CSS_SELECTOR, ".side-choice")).select_by_value("klt zigzag")
        figures = right.find_element(By.CSS_SELECTOR, ".side-figures").text
        self.assertIn("1024", figures)
        self.assertIn("169", figures)

    def test_figures_against_block_size_and_copy(self):
        self.open_compare()
        for rule, share, fraction in [("variance", "4", "0.25"), ("largest", "2", "0.5")]:
            with self.subTest(rule=rule, share=share):
                Select(self.element("compare-block-rule")).select_by_value(rule)
                Select(self.element("compare-share")).select_by_value(share)
                text = cli_text("--block-sweep", "--select", rule, "--fraction", fraction, str(DEMO))
                rows = table(text)
                for figure, column in [("error-block", "mse"), ("gain-block", "coding_gain_db")]:
                    self.choose_figure(figure)
                    self.assertFalse(self.element("compare-block").get_attribute("hidden"))
                    curves = self.curves()
                    self.assertEqual(sorted(curves), ["dct", "dft", "haar", "klt", "wht"])
                    for name, points in curves.items():
                        want = [r for r in rows if r["transform"] == name and r["mse"] != "-"]
                        self.assertEqual([int(x) for x, _ in points],
                                         [int(r["block"]) for r in want], name)
                        for (_, value), row in zip(points, want):
                            if column == "mse":
                                self.assertTrue(same_number(value * value, row["mse"], 6) or
                                                abs(value * value - float(row["mse"])) < 1e-6,
                                                (name, row))
                            else:
                                self.assertTrue(same_number(value, row[column], 4), (name, row))
                    # The KLT at 32 × 32 has 169 blocks for 1,024 dimensions: no point there.
                    self.assertEqual(len(curves["klt"]), 4)
                    self.capture_clipboard()
                    self.element("compare-copy").click()
                    self.assertEqual(self.copied(), [text])


class WorkerTest(CompareDriving):
    """The long work runs in the worker's instance of the core: while Compare's curves, its rate
    figures, the figures against block size and a coder's rate curve are worked out, no task on
    the page's main thread takes longer than 100 ms (Chrome's long-task timing), and work longer
    than 0.2 s shows the progress indicator until it is done."""

    def test_no_long_task_and_the_indicator(self):
        self.wait(lambda: self.driver.execute_script("return document.body.dataset.worker"),
                  "the worker")
        self.wait(lambda: self.js("return document.getElementById('curve-text').textContent"),
                  "the quality curve")
        self.js("""window.longTasks = [];
            new PerformanceObserver((list) => {
              for (const task of list.getEntries()) window.longTasks.push(task.duration);
            }).observe({type: 'longtask'});""")
        indicated = lambda: int(self.js("return document.body.dataset.workingShown || '0'"))
        before = indicated()
        self.open_compare()
        # The first rate figure with libjpeg's curve too: four curves, about half a second of
        # codings in the worker; the indicator shows meanwhile and goes once they are drawn.
        self.js("document.querySelector('[data-rate=\"libjpeg\"]').checked = true;")
        Select(self.element("compare-figure")).select_by_value("psnr-rate")
        self.wait(lambda: self.driver.execute_script(
            "return !document.getElementById('working').hidden"), "the progress indicator", 10)
        self.settle()
        self.assertFalse(self.element("working").is_displayed())
        self.assertGreater(indicated(), before)
        for figure in ("ssim-rate", "error-block", "gain-block", "psnr"):
            Select(self.element("compare-figure")).select_by_value(figure)
        Select(self.element("compare-block-size")).select_by_value("16")
        Select(self.element("compare-figure")).select_by_value("error-block")
        Select(self.element("transform")).select_by_value("libjpeg")
        self.wait(lambda: self.js("return document.getElementById('curve-text').textContent"
                                  ".includes('libjpeg')"), "libjpeg's rate curve")
        # The longest tasks the browser timed (it times those over 50 ms).
        self.assertEqual([t for t in self.js("return window.longTasks") if t > 100], [])


class WorkerSingleFileTest(WorkerTest):
    """The same from the one file opened from disk, whose worker is made from its own scripts."""

    served = False


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[1:], verbosity=2)

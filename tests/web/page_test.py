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

    def js(self, script, *args):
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


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[1:], verbosity=2)

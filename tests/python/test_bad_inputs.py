"""Bad arguments: a TypeError naming uint8 for another dtype, a ValueError with zonal-cli's own
message for every argument zonal-cli would refuse, zonal.Error (an OSError) with the window's
message for a file Zonal cannot read; and nothing that crashes the interpreter."""

import os

import numpy as np
import pytest

import zonal
from conftest import DEMO, cli_message

GREY = zonal.read(DEMO)

# Each call beside the zonal-cli command line that refuses the same thing.
REFUSED = [
    (lambda: zonal.method(GREY, transform="dst"), ["--transform", "dst", "--report"]),
    (lambda: zonal.method(GREY, select="best", keep=3), ["--select", "best", "--report"]),
    (lambda: zonal.method(GREY, select="zone", keep=10), ["--keep", "10", "--report"]),
    (lambda: zonal.method(GREY, select="zigzag", zone=3),
     ["--select", "zigzag", "--zone", "3", "--report"]),
    (lambda: zonal.method(GREY, select="largest", keep=65),
     ["--select", "largest", "--keep", "65", "--report"]),
    (lambda: zonal.method(GREY, select="mask"), ["--select", "mask", "--report"]),
    (lambda: zonal.method(GREY, select="zigzag", mask=3),
     ["--select", "zigzag", "--mask", "0000000000000003", "--report"]),
    (lambda: zonal.method(GREY, select="mask", mask="12g4"),
     ["--select", "mask", "--mask", "12g4", "--report"]),
    (lambda: zonal.method(GREY, select="mask", mask=-1),
     ["--select", "mask", "--mask", "-000000000000001", "--report"]),
    (lambda: zonal.method(GREY, select="mask", mask=1 << 64),
     ["--select", "mask", "--mask", "10000000000000000", "--report"]),
    (lambda: zonal.method(GREY, select="mask", mask=7, zone=2),
     ["--select", "mask", "--mask", "0000000000000007", "--zone", "2", "--report"]),
    (lambda: zonal.zone(GREY, 2 ** 31), ["--zone", "2147483648", "--report"]),
    (lambda: zonal.zone(GREY, -2 ** 31 - 1), ["--zone", "-2147483649", "--report"]),
    (lambda: zonal.code(GREY, quality=0), ["--coder", "jpeg", "--quality", "0", "--report"]),
    (lambda: zonal.code(GREY, coder="libjpeg", quality=101),
     ["--coder", "libjpeg", "--quality", "101", "--report"]),
    (lambda: zonal.code(GREY, coder="gif"), ["--coder", "gif", "--quality", "75", "--report"]),
    (lambda: zonal.code(GREY, coder="allocation"), ["--coder", "allocation", "--report"]),
    (lambda: zonal.code(GREY, coder="allocation", budget=1025),
     ["--coder", "allocation", "--budget", "1025", "--report"]),
    (lambda: zonal.code(GREY, coder="allocation", budget=8, quality=50),
     ["--coder", "allocation", "--budget", "8", "--quality", "50", "--report"]),
    (lambda: zonal.code(GREY, coder="allocation", budget=8, optimize=True),
     ["--coder", "allocation", "--budget", "8", "--optimize", "--report"]),
    (lambda: zonal.code(GREY, budget=8), ["--coder", "jpeg", "--quality", "75", "--budget", "8",
                                          "--report"]),
    (lambda: zonal.code(GREY, coder="libjpeg", zone=3),
     ["--coder", "libjpeg", "--quality", "75", "--zone", "3", "--report"]),
    (lambda: zonal.code(GREY, zone=3, mask=7),
     ["--coder", "jpeg", "--quality", "75", "--zone", "3", "--select", "mask", "--mask",
      "0000000000000007", "--report"]),
    (lambda: zonal.sweep(GREY, select="mask"), ["--sweep", "--select", "mask"]),
    (lambda: zonal.sweep(GREY, transform="fft"), ["--sweep", "--transform", "fft"]),
    (lambda: zonal.rd(GREY, quality=-5), ["--rd", "--quality", "-5"]),
    (lambda: zonal.read(DEMO, channel="green"), ["--channel", "green", "--report"]),
    (lambda: zonal.basis("dst"), ["--transform", "dst", "--report"]),
    (lambda: zonal.coefficients(np.zeros((8, 8)), "dst"), ["--transform", "dst", "--report"]),
    (lambda: zonal.method(GREY, block=3), ["--block", "3", "--report"]),
    (lambda: zonal.method(GREY, "dct", "largest", keep=257, block=16),
     ["--select", "largest", "--keep", "257", "--block", "16", "--report"]),
    (lambda: zonal.method(GREY, select="mask", mask=7, block=16),
     ["--select", "mask", "--mask", "0000000000000007", "--block", "16", "--report"]),
    (lambda: zonal.method(GREY, "klt", block=32), ["--transform", "klt", "--block", "32",
                                                     "--report"]),
    (lambda: zonal.code(GREY, block=16), ["--coder", "jpeg", "--quality", "75", "--block", "16",
                                          "--report"]),
    (lambda: zonal.code(GREY, "allocation", budget=65, block=2),
     ["--coder", "allocation", "--budget", "65", "--block", "2", "--report"]),
    (lambda: zonal.sweep(GREY, block=64), ["--sweep", "--block", "64"]),
    (lambda: zonal.compare(GREY, block=1), ["--compare", "--block", "1"]),
    (lambda: zonal.rd(GREY, block=5), ["--rd", "--block", "5"]),
    (lambda: zonal.basis("dct", block=12), ["--transform", "dct", "--block", "12", "--report"]),
    (lambda: zonal.basis("klt", block=32, grey=GREY),
     ["--transform", "klt", "--block", "32", "--report"]),
    (lambda: zonal.coefficients(np.zeros((3, 3))), ["--block", "3", "--report"]),
    (lambda: zonal.block_sweep(GREY, select="zone"), ["--block-sweep", "--select", "zone"]),
    (lambda: zonal.block_sweep(GREY, fraction=1.5), ["--block-sweep", "--fraction", "1.5"]),
    (lambda: zonal.block_sweep(GREY, fraction=0.0), ["--block-sweep", "--fraction", "0.0"]),
]


@pytest.mark.parametrize("call,args", REFUSED, ids=[" ".join(a) for _, a in REFUSED])
def test_a_refused_argument_is_a_value_error_in_zonal_clis_words(call, args):
    with pytest.raises(ValueError) as raised:
        call()
    assert str(raised.value) == cli_message(*args, DEMO)


@pytest.mark.parametrize("dtype", [np.float64, np.int16, np.int8, np.uint16, np.bool_])
def test_another_dtype_is_a_type_error_naming_uint8(dtype):
    picture = GREY.astype(dtype)
    for call in (zonal.area, lambda g: zonal.zone(g, 3), zonal.method, zonal.code, zonal.sweep,
                 zonal.compare, zonal.rd, lambda g: zonal.mse(g, g), lambda g: zonal.ssim(GREY, g)):
        with pytest.raises(TypeError, match="uint8"):
            call(picture)


@pytest.mark.parametrize("shape", [(400,), (40, 40, 3), (2, 3, 4, 5), ()])
def test_another_shape_is_a_value_error(shape):
    with pytest.raises(ValueError, match="2-D"):
        zonal.zone(np.zeros(shape, dtype=np.uint8), 3)


def test_what_is_not_an_array_or_not_a_number_is_a_type_error():
    for call in (lambda: zonal.zone([[1, 2], [3, 4]], 3), lambda: zonal.zone(GREY, 3.5),
                 lambda: zonal.zone(GREY, "3"), lambda: zonal.code(GREY, quality="75"),
                 lambda: zonal.method(GREY, transform=None), lambda: zonal.read(None),
                 lambda: zonal.method(GREY, select="mask", mask=3.0),
                 lambda: zonal.coefficients(np.zeros((8, 8), dtype=complex))):
        with pytest.raises(TypeError):
            call()


def test_pictures_of_two_shapes_or_too_small():
    with pytest.raises(ValueError, match="same shape"):
        zonal.mse(GREY, GREY[:10])
    with pytest.raises(ValueError, match="11 x 11"):
        zonal.ssim(GREY[:10, :20], GREY[:10, :20])
    with pytest.raises(ValueError, match="no pixels"):
        zonal.psnr(GREY[:0], GREY[:0])


def test_an_empty_picture_has_an_area_but_nothing_whole():
    empty = np.zeros((0, 0), dtype=np.uint8)
    assert (zonal.area(empty) == 255).all()
    assert (zonal.zone(empty, 3) == 255).all()
    for call in (lambda: zonal.zone(empty, 3, whole=True), lambda: zonal.compare(empty, whole=True),
                 lambda: zonal.code(empty, whole=True), lambda: zonal.rd(empty, whole=True),
                 lambda: zonal.method(empty, "dft", "zigzag", keep=3, whole=True)):
        with pytest.raises(ValueError, match="empty picture"):
            call()


def test_too_large_a_picture_is_refused_before_anything_is_allocated():
    huge = np.lib.stride_tricks.as_strided(np.zeros(1, dtype=np.uint8), shape=(1 << 20, 1 << 20),
                                           strides=(0, 0))
    with pytest.raises(ValueError, match="more than 33554432 pixels"):
        zonal.zone(huge, 3, whole=True)


def test_basis_and_coefficients_arguments():
    with pytest.raises(ValueError, match="give grey"):
        zonal.basis("klt")
    with pytest.raises(ValueError, match="takes no grey"):
        zonal.basis("dct", grey=GREY)
    with pytest.raises(ValueError, match="square"):
        zonal.coefficients(np.zeros((4, 8)))


BAD_FILES = [
    "missing.bmp",
    os.path.join(os.environ["ZONAL_TEST_DATA"], "bmpsuite", "b", "badbitcount.bmp"),
    os.path.join(os.environ["ZONAL_TEST_DATA"], "formats", "cut-source.ppm"),
]


@pytest.mark.parametrize("path", BAD_FILES, ids=os.path.basename)
def test_a_file_zonal_cannot_read_is_zonal_error_with_the_windows_message(path):
    for read in (zonal.read, zonal.read_rgb):
        with pytest.raises(zonal.Error) as raised:
            read(path)
        assert isinstance(raised.value, OSError)
        assert str(raised.value) == cli_message("--report", path)


def test_a_cut_jpeg_is_zonal_error(tmp_path):
    whole = open(os.path.join(os.environ["ZONAL_TEST_DATA"], "formats", "cut-source.jpg"),
                 "rb").read()
    cut = tmp_path / "cut.jpg"
    cut.write_bytes(whole[:200])
    with pytest.raises(zonal.Error) as raised:
        zonal.read(cut)
    assert str(raised.value) == cli_message("--report", cut)


JUNK = [None, -1, 0, 2 ** 70, -2 ** 70, 1.5, float("nan"), "", "x" * 1000, "dct", b"\xff", [], [[1]],
        (), {}, object(), np.zeros((0, 5), dtype=np.uint8), np.zeros((3, 3), dtype=np.uint8),
        np.zeros((9, 9, 0), dtype=np.uint8), np.array(3), np.zeros((8, 8)), True]


def call_each(function, positional, keywords):
    """`function` with each junk value in each argument: it returns or raises a Python error."""
    names = list(keywords)
    for slot in range(len(positional) + len(names)):
        for junk in JUNK:
            args = list(positional)
            kwargs = dict(keywords)
            if slot < len(args):
                args[slot] = junk
            else:
                kwargs[names[slot - len(args)]] = junk
            try:
                function(*args, **kwargs)
            except (TypeError, ValueError, OSError, OverflowError):
                pass


# numpy warns that an empty array's truth value (junk passed as whole=) will be an error one day.
@pytest.mark.filterwarnings("ignore:The truth value of an empty array:DeprecationWarning")
def test_nothing_passed_crashes_the_interpreter(tmp_path):
    small = GREY[:40, :48]
    call_each(zonal.read, [DEMO], {"channel": "red"})
    call_each(zonal.read_rgb, [DEMO], {})
    call_each(zonal.area, [small], {})
    call_each(zonal.zone, [small, 3], {"whole": True})
    call_each(zonal.method, [small], {"transform": "wht", "select": "largest", "keep": 3,
                                      "whole": False})
    call_each(zonal.method, [small], {"select": "mask", "mask": 7})
    call_each(zonal.code, [small], {"coder": "jpeg", "quality": 50, "zone": 2, "optimize": True,
                                    "whole": True})
    call_each(zonal.code, [small], {"coder": "allocation", "budget": 16})
    call_each(zonal.sweep, [small], {"transform": "haar", "select": "zigzag", "whole": True})
    call_each(zonal.compare, [small[:16, :16]], {"whole": True})
    call_each(zonal.rd, [small[:16, :16]], {"quality": 50, "optimize": False, "whole": True})
    call_each(zonal.mse, [small, small], {})
    call_each(zonal.ssim, [small, small], {})
    call_each(zonal.basis, ["klt"], {"grey": small, "block": 4})
    call_each(zonal.block_sweep, [small], {"select": "zigzag", "fraction": 0.5, "whole": True})
    call_each(zonal.coefficients, [np.ones((8, 8))], {"transform": "dft"})
    # Still working afterwards.
    assert zonal.zone(small, 3).shape == (400, 400)

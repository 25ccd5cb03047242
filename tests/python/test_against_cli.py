"""Every function of the module against zonal-cli on the bundled picture and a photograph:
pictures equal level for level, JPEG files byte for byte, tables row for row."""

import os

import numpy as np
import pytest
from PIL import Image

import zonal
from conftest import (DEMO, PHOTO, PICTURES, cli_picture, number, run_cli, table_text)


def test_version_and_instruction_set_are_zonal_clis():
    lines = run_cli("--version").stdout.splitlines()
    assert lines[0] == f"zonal-cli {zonal.__version__}"
    assert lines[1] == f"instruction set: {zonal.isa()}"


@pytest.mark.parametrize("name", PICTURES)
def test_read_gives_the_red_component_and_the_luma(name):
    with Image.open(PICTURES[name]) as picture:
        rgb = np.asarray(picture.convert("RGB")).astype(np.int64)
    assert np.array_equal(zonal.read_rgb(PICTURES[name]), rgb)
    assert np.array_equal(zonal.read(PICTURES[name]), rgb[:, :, 0])
    luma = (299 * rgb[:, :, 0] + 587 * rgb[:, :, 1] + 114 * rgb[:, :, 2] + 500) // 1000
    assert np.array_equal(zonal.read(PICTURES[name], channel="luma"), luma)


@pytest.mark.parametrize("name", ["rgba16.png", "grey.jpg", "progressive.jpg", "cmyk-adobe.jpg",
                                  "orient-6.jpg"])
def test_read_rgb_gives_the_readers_colours(name):
    # Each fixture's reference picture (tests/data/formats/README.md): transparency composed over
    # white, CMYK converted, EXIF orientation applied.
    folder = os.path.join(os.environ["ZONAL_TEST_DATA"], "formats")
    with Image.open(os.path.join(folder, os.path.splitext(name)[0] + ".ppm")) as reference:
        expected = np.asarray(reference.convert("RGB"))
    assert np.array_equal(zonal.read_rgb(os.path.join(folder, name)), expected)
    assert np.array_equal(zonal.read(os.path.join(folder, name)), expected[:, :, 0])


def test_read_takes_a_path_object(tmp_path):
    import pathlib
    assert np.array_equal(zonal.read(pathlib.Path(DEMO)), zonal.read(DEMO))


@pytest.mark.parametrize("name", PICTURES)
def test_area_is_the_corner_with_white_beyond(name, greys):
    grey = greys[name]
    expected = np.full((400, 400), 255, dtype=np.uint8)
    h, w = min(400, grey.shape[0]), min(400, grey.shape[1])
    expected[:h, :w] = grey[:h, :w]
    assert np.array_equal(zonal.area(grey), expected)


@pytest.mark.parametrize("name", PICTURES)
@pytest.mark.parametrize("n,whole", [(0, False), (3, False), (14, False), (-1, False),
                                     (1, True), (5, True)])
def test_zone_is_zonal_clis_picture(name, n, whole, greys, tmp_path):
    out = tmp_path / "out.png"
    run_cli("--zone", n, *(["--whole"] if whole else []), PICTURES[name], out)
    assert np.array_equal(zonal.zone(greys[name], n, whole=whole), cli_picture(out))


@pytest.mark.parametrize("name", PICTURES)
def test_the_luma_channel_is_zonal_clis(name, tmp_path):
    luma = zonal.read(PICTURES[name], channel="luma")
    out = tmp_path / "out.png"
    report = run_cli("--channel", "luma", "--zone", 2, "--report", PICTURES[name], out).stdout
    assert np.array_equal(zonal.zone(luma, 2), cli_picture(out))
    jpeg = tmp_path / "out.jpg"
    run_cli("--channel", "luma", "--coder", "jpeg", "--quality", 60, PICTURES[name], jpeg)
    assert zonal.code(luma, quality=60).data == jpeg.read_bytes()
    figures = report.splitlines()[1].split("\t")
    assert number(zonal.mse(zonal.area(luma), zonal.zone(luma, 2)), 6) == figures[2]


def test_a_strided_view_gives_what_its_copy_gives(greys):
    view = greys["demo"][::-1, ::2]
    assert not view.flags["C_CONTIGUOUS"]
    copy = np.ascontiguousarray(view)
    assert np.array_equal(zonal.zone(view, 3), zonal.zone(copy, 3))
    assert np.array_equal(zonal.zone(view, 2, whole=True), zonal.zone(copy, 2, whole=True))
    assert np.array_equal(zonal.method(view, "haar", "largest", keep=5).picture,
                          zonal.method(copy, "haar", "largest", keep=5).picture)
    assert zonal.mse(view, view[:, ::-1]) == zonal.mse(copy, copy[:, ::-1].copy())


def method_row(result):
    zone = "-" if result.zone is None else str(result.zone)
    return "\t".join([result.transform, result.select, zone, str(result.kept),
                      number(result.mse, 6), number(result.psnr_db, 4), number(result.ssim, 6),
                      number(result.energy, 6), number(result.position_bits, 2)])


METHODS = [
    ({"transform": "dct", "select": "zone", "zone": 3}, ["--transform", "dct", "--zone", "3"]),
    ({"transform": "dft", "select": "zigzag", "keep": 10},
     ["--transform", "dft", "--select", "zigzag", "--keep", "10"]),
    ({"transform": "wht", "select": "variance", "keep": 6},
     ["--transform", "wht", "--select", "variance", "--keep", "6"]),
    ({"transform": "haar", "select": "largest", "keep": 12},
     ["--transform", "haar", "--select", "largest", "--keep", "12"]),
    ({"transform": "klt", "select": "zone", "zone": 9}, ["--transform", "klt", "--zone", "9"]),
    ({"transform": "dct", "select": "mask", "mask": 0x0000000000010307},
     ["--select", "mask", "--mask", "0000000000010307"]),
    ({"transform": "wht", "select": "mask", "mask": "0000000000000303"},
     ["--transform", "wht", "--select", "mask", "--mask", "0000000000000303"]),
]


@pytest.mark.parametrize("name", PICTURES)
@pytest.mark.parametrize("whole", [False, True])
@pytest.mark.parametrize("keywords,args", METHODS, ids=[m[1][1] + "-" + "-".join(m[1][2:]) for m in METHODS])
def test_method_is_zonal_clis_picture_and_row(name, whole, keywords, args, greys, tmp_path):
    out = tmp_path / "out.png"
    flags = ["--whole"] if whole else []
    report = run_cli(*args, *flags, "--report", PICTURES[name], out).stdout.splitlines()
    result = zonal.method(greys[name], whole=whole, **keywords)
    assert np.array_equal(result.picture, cli_picture(out))
    assert method_row(result) == report[1]


def coder_row(result):
    size = "-" if result.bytes is None else str(result.bytes)
    return "\t".join([result.coder, str(result.parameter), size,
                      number(result.bits_per_pixel, 4), number(result.mse, 6),
                      number(result.psnr_db, 4), number(result.ssim, 6)])


CODERS = [
    ({"coder": "jpeg", "quality": 50, "zone": 3}, ["--coder", "jpeg", "--quality", "50", "--zone", "3"]),
    ({"coder": "jpeg", "quality": 90, "optimize": True},
     ["--coder", "jpeg", "--quality", "90", "--optimize"]),
    ({"coder": "jpeg", "quality": 75, "mask": "0000000000010307"},
     ["--coder", "jpeg", "--quality", "75", "--select", "mask", "--mask", "0000000000010307"]),
    ({"coder": "libjpeg", "quality": 60}, ["--coder", "libjpeg", "--quality", "60"]),
    ({"coder": "allocation", "budget": 128}, ["--coder", "allocation", "--budget", "128"]),
]


@pytest.mark.parametrize("name", PICTURES)
@pytest.mark.parametrize("whole", [False, True])
@pytest.mark.parametrize("keywords,args", CODERS, ids=["-".join(c[1][1:]) for c in CODERS])
def test_code_is_zonal_clis_file_picture_and_row(name, whole, keywords, args, greys, tmp_path):
    flags = ["--whole"] if whole else []
    out = tmp_path / "out.png"
    report = run_cli(*args, *flags, "--report", PICTURES[name], out).stdout.splitlines()
    result = zonal.code(greys[name], whole=whole, **keywords)
    assert np.array_equal(result.picture, cli_picture(out))
    assert coder_row(result) == report[1]
    if keywords["coder"] == "allocation":
        assert result.data is None and result.bytes is None
        assert result.bits.shape == (8, 8) and int(result.bits.sum()) == keywords["budget"]
        return
    jpeg = tmp_path / "out.jpg"
    run_cli(*args, *flags, PICTURES[name], jpeg)
    assert result.data == jpeg.read_bytes()
    assert result.bytes == len(result.data)


def normalization_array(quality):
    """T.81 Annex K's luminance table scaled for the quality, written out from the formula."""
    k1 = np.array([16, 11, 10, 16, 24, 40, 51, 61, 12, 12, 14, 19, 26, 58, 60, 55,
                   14, 13, 16, 24, 40, 57, 69, 56, 14, 17, 22, 29, 51, 87, 80, 62,
                   18, 22, 37, 56, 68, 109, 103, 77, 24, 35, 55, 64, 81, 104, 113, 92,
                   49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99])
    scale = 5000 // quality if quality < 50 else 200 - 2 * quality
    return np.clip((k1 * scale + 50) // 100, 1, 255).reshape(8, 8)


@pytest.mark.parametrize("quality", [10, 50, 75, 97])
def test_jpegs_table_q_and_block_bits(quality, greys):
    result = zonal.code(greys["photo"], quality=quality, zone=4, whole=True)
    assert np.array_equal(result.table, normalization_array(quality))
    # 227 x 149: 29 blocks across, 19 down; nothing kept past the zone u + v <= 4.
    assert result.q.shape == (19, 29, 8, 8) and result.block_bits.shape == (19, 29)
    v, u = np.mgrid[0:8, 0:8]
    assert not result.q[:, :, u + v > 4].any()
    # The rebuilt picture is the exact inverse DCT of q * Z: its first block, in float, rounds to
    # the picture's levels wherever it is not a hair from a half.
    import scipy.fft
    block = scipy.fft.idctn(result.q[0, 0] * result.table, norm="ortho") + 128
    near_half = np.abs(block - np.floor(block) - 0.5) < 1e-6
    expected = np.clip(np.floor(block + 0.5), 0, 255)
    assert np.array_equal(result.picture[:8, :8][~near_half], expected[~near_half])
    # Each block's bits: at least the DC's code, and no more than the whole file holds.
    assert result.block_bits.min() >= 2 and result.block_bits.sum() <= 8 * result.bytes


@pytest.mark.parametrize("name", PICTURES)
@pytest.mark.parametrize("whole", [False, True])
def test_sweep_is_zonal_clis_table(name, whole, greys):
    flags = ["--whole"] if whole else []
    assert table_text(zonal.sweep(greys[name], whole=whole)) == \
        run_cli("--sweep", *flags, PICTURES[name]).stdout


@pytest.mark.parametrize("transform,select", [("dct", None), (None, "largest"), ("klt", "variance"),
                                              ("dft", "zone")])
def test_a_methods_sweep_is_zonal_clis_method_table(transform, select, greys):
    args = (["--transform", transform] if transform else []) + (["--select", select] if select else [])
    rows = zonal.sweep(greys["photo"], transform=transform, select=select)
    assert table_text(rows) == run_cli("--sweep", *args, PHOTO).stdout


@pytest.mark.parametrize("name,whole", [("demo", False), ("photo", True)])
def test_compare_is_zonal_clis_method_table(name, whole, greys):
    flags = ["--whole"] if whole else []
    rows = zonal.compare(greys[name], whole=whole)
    assert rows.dtype.names == ("transform", "select", "zone", "kept", "mse", "psnr_db", "ssim",
                                "energy", "position_bits")
    assert table_text(rows) == run_cli("--compare", *flags, PICTURES[name]).stdout


@pytest.mark.parametrize("name,args", [("demo", []), ("photo", ["--whole"]),
                                       ("demo", ["--quality", "40", "--optimize"])])
def test_rd_is_zonal_clis_table(name, args, greys):
    keywords = {"whole": "--whole" in args, "optimize": "--optimize" in args}
    if "--quality" in args:
        keywords["quality"] = int(args[args.index("--quality") + 1])
    rows = zonal.rd(greys[name], **keywords)
    assert len(rows) == 280
    assert table_text(rows) == run_cli("--rd", *args, PICTURES[name]).stdout


@pytest.mark.parametrize("name", PICTURES)
def test_figures_are_zonal_clis_report(name, greys):
    report = run_cli("--zone", 3, "--report", PICTURES[name]).stdout.splitlines()[1].split("\t")
    source = zonal.area(greys[name])
    result = zonal.zone(source, 3)
    assert number(zonal.mse(source, result), 6) == report[2]
    assert number(zonal.psnr(source, result), 4) == report[3]
    assert number(zonal.ssim(source, result), 6) == report[4]
    assert zonal.psnr(source, source) == float("inf") and zonal.ssim(source, source) == 1.0


def dct_basis():
    """phi[u][v](x, y) = C(u) C(v) / 4 cos((2x + 1) u pi / 16) cos((2y + 1) v pi / 16)."""
    c = np.where(np.arange(8) == 0, 1 / np.sqrt(2), 1.0)
    k = np.arange(8)
    cos = np.cos((2 * k[None, :] + 1) * k[:, None] * np.pi / 16)  # [frequency][sample]
    images = np.empty((64, 8, 8))
    for v in range(8):
        for u in range(8):
            images[v * 8 + u] = c[u] * c[v] / 4 * np.outer(cos[v], cos[u])  # [y][x]
    return images


def test_basis_images():
    assert np.allclose(zonal.basis("dct"), dct_basis(), atol=1e-15)
    for transform in ("dct", "dft", "wht", "haar"):
        images = zonal.basis(transform).reshape(64, 64)
        assert np.allclose(images @ images.T, np.eye(64), atol=1e-12), transform
    # Walsh-Hadamard: every value is +-1/8.
    assert np.allclose(np.abs(zonal.basis("wht")), 1 / 8)


def test_the_klts_basis_is_the_pictures_own(greys):
    images = zonal.basis("klt", grey=greys["demo"]).reshape(64, 64)
    assert np.allclose(images @ images.T, np.eye(64), atol=1e-10)
    # Its first vector is the correlation matrix's leading eigenvector (numpy, from the blocks).
    area = zonal.area(greys["demo"]).astype(np.float64)
    blocks = area.reshape(50, 8, 50, 8).transpose(0, 2, 1, 3).reshape(-1, 64)
    values, vectors = np.linalg.eigh(blocks.T @ blocks / len(blocks))
    lead = vectors[:, -1] * np.sign(vectors[np.argmax(np.abs(vectors[:, -1])), -1])
    assert np.allclose(images[0], lead, atol=1e-9)
    # KLT coefficients of a block are its projections on those images.
    block = area[8:16, 16:24]
    assert np.allclose(zonal.coefficients(block, "klt", grey=greys["demo"]).reshape(64),
                       images @ block.reshape(64), atol=1e-9)


def test_coefficients():
    import scipy.fft
    rng = np.random.default_rng(7)
    block = rng.integers(0, 256, size=(8, 8)).astype(np.uint8)
    # dctn over [y][x] gives [v][u]: the orthonormal DCT-II is the zonal filter's.
    assert np.allclose(zonal.coefficients(block), scipy.fft.dctn(block.astype(float), norm="ortho"),
                       atol=1e-9)
    for transform in ("dft", "wht", "haar"):
        images = zonal.basis(transform).reshape(64, 64)
        assert np.allclose(zonal.coefficients(block, transform).reshape(64),
                           images @ block.reshape(64).astype(float), atol=1e-9)


LEVEL_SCRIPT = """
import hashlib, sys
import zonal
demo = zonal.read(sys.argv[1])
photo = zonal.read(sys.argv[2])
digest = hashlib.sha256()
for n in range(-1, 16):
    digest.update(zonal.zone(demo, n).tobytes())
    digest.update(zonal.zone(photo[::-1, ::3], n).tobytes())
digest.update(zonal.zone(photo, 3, whole=True).tobytes())
digest.update(zonal.method(demo, "klt", "largest", keep=7).picture.tobytes())
digest.update(zonal.code(photo, quality=30, whole=True).data)
print(zonal.isa(), digest.hexdigest())
"""


def test_every_instruction_set_level_gives_the_same_bits():
    import subprocess
    import sys
    runs = {}
    for level in ("avx512", "avx2", "baseline"):
        done = subprocess.run([sys.executable, "-c", LEVEL_SCRIPT, DEMO, PHOTO], text=True,
                              capture_output=True, env={**os.environ, "ZONAL_ISA": level},
                              check=True)
        isa, digest = done.stdout.split()
        runs[isa] = digest  # a level the processor lacks runs the best it has
    assert "baseline" in runs and len(set(runs.values())) == 1, runs


def test_the_stub_names_every_function_with_its_parameters():
    import ast
    import re
    stub = os.path.join(os.path.dirname(zonal.__file__), "zonal.pyi")
    tree = ast.parse(open(stub, encoding="utf-8").read())
    stubbed = {node.name: [a.arg for a in node.args.args] for node in tree.body
               if isinstance(node, ast.FunctionDef)}
    functions = {name: getattr(zonal, name) for name in dir(zonal)
                 if not name.startswith("_") and callable(getattr(zonal, name))
                 and not isinstance(getattr(zonal, name), type)}
    assert set(stubbed) == set(functions)
    for name, function in functions.items():
        signature = function.__doc__.splitlines()[0]
        assert signature.startswith(name + "(")
        assert re.findall(r"(\w+):", signature.split("->")[0]) == stubbed[name], name
        assert len(function.__doc__.splitlines()) > 2, name  # a line of what it computes, at least

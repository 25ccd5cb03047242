"""Block sizes 2 ... 32 in the module against zonal-cli --block n and --block-sweep: pictures
level for level, tables row for row; the bases at n from their formulas."""

import numpy as np
import pytest

import zonal
from conftest import PHOTO, PICTURES, cli_picture, run_cli, table_text
from test_against_cli import coder_row, method_row

SIZES = [2, 4, 16, 32]
METHODS = [("dct", "zone", 3), ("wht", "variance", None), ("haar", "largest", None),
           ("dft", "zigzag", None), ("klt", "variance", None)]
# The KLT at n needs n^2 blocks: the area has 169 of 32 x 32 and the photograph, whole, 150 of
# 16 x 16 (too few: a refusal, tested with the others).
METHOD_CASES = [(name, n, *method) for name in PICTURES for n in SIZES for method in METHODS
                if not (method[0] == "klt" and (n == 32 or (n == 16 and name == "photo")))]


@pytest.mark.parametrize("name,n,transform,select,parameter", METHOD_CASES)
def test_a_method_at_n_is_zonal_clis(name, n, transform, select, parameter, greys, tmp_path):
    whole = name == "photo"
    keep = None if parameter is not None else max(1, n * n // 4)
    args = ["--transform", transform, "--select", select, "--block", n]
    args += ["--zone", parameter] if parameter is not None else ["--keep", keep]
    if whole:
        args.append("--whole")
    out = tmp_path / "out.png"
    report = run_cli(*args, "--report", PICTURES[name], out).stdout.splitlines()
    result = zonal.method(greys[name], transform, select, zone=parameter, keep=keep, block=n,
                          whole=whole)
    assert np.array_equal(result.picture, cli_picture(out))
    assert method_row(result) == report[1]


@pytest.mark.parametrize("n", [4, 16])
def test_sweeps_and_the_method_table_at_n(n, greys):
    assert table_text(zonal.sweep(greys["demo"], block=n)) == \
        run_cli("--sweep", "--block", n, PICTURES["demo"]).stdout
    assert table_text(zonal.sweep(greys["photo"], select="largest", block=n, whole=True)) == \
        run_cli("--sweep", "--select", "largest", "--block", n, "--whole", PHOTO).stdout
    assert table_text(zonal.compare(greys["photo"], block=n, whole=True)) == \
        run_cli("--compare", "--block", n, "--whole", PHOTO).stdout


@pytest.mark.parametrize("name,keywords,args", [
    ("demo", {}, []),
    ("photo", {"select": "largest", "fraction": 0.125, "whole": True},
     ["--select", "largest", "--fraction", "0.125", "--whole"]),
    ("demo", {"select": "zigzag", "fraction": 0.5}, ["--select", "zigzag", "--fraction", "0.5"]),
])
def test_block_sweep_is_zonal_clis_table(name, keywords, args, greys):
    rows = zonal.block_sweep(greys[name], **keywords)
    assert rows.dtype.names == ("transform", "block", "kept", "mse", "psnr_db", "ssim", "energy",
                                "coding_gain_db")
    assert len(rows) == 25
    assert table_text(rows) == run_cli("--block-sweep", *args, PICTURES[name]).stdout


@pytest.mark.parametrize("name", PICTURES)
@pytest.mark.parametrize("n,budget", [(2, 20), (4, 64), (16, 900), (32, 4000)])
def test_allocation_at_n_is_zonal_clis(name, n, budget, greys, tmp_path):
    out = tmp_path / "out.png"
    args = ["--coder", "allocation", "--budget", budget, "--block", n]
    report = run_cli(*args, "--report", PICTURES[name], out).stdout.splitlines()
    result = zonal.code(greys[name], "allocation", budget=budget, block=n)
    assert np.array_equal(result.picture, cli_picture(out))
    assert coder_row(result) == report[1]
    assert result.bits.shape == (n, n) and int(result.bits.sum()) == budget


def test_rd_at_n_is_zonal_clis(greys):
    assert table_text(zonal.rd(greys["photo"], block=4, whole=True)) == \
        run_cli("--rd", "--block", 4, "--whole", PHOTO).stdout


def dct_basis(n):
    """phi[u][v](x, y) = c(u) c(v) cos((2x + 1) u pi / 2n) cos((2y + 1) v pi / 2n), orthonormal."""
    k = np.arange(n)
    c = np.where(k == 0, np.sqrt(1 / n), np.sqrt(2 / n))
    cos = c[:, None] * np.cos((2 * k[None, :] + 1) * k[:, None] * np.pi / (2 * n))
    images = np.empty((n * n, n, n))
    for v in range(n):
        for u in range(n):
            images[v * n + u] = np.outer(cos[v], cos[u])
    return images


@pytest.mark.parametrize("n", [2, 4, 8, 16, 32])
def test_the_bases_at_n(n, greys):
    assert np.allclose(zonal.basis("dct", block=n), dct_basis(n), atol=1e-12)
    for transform in ("dft", "wht", "haar"):
        images = zonal.basis(transform, block=n).reshape(n * n, n * n)
        assert np.allclose(images @ images.T, np.eye(n * n), atol=1e-10), transform
    if n <= 16:
        images = zonal.basis("klt", block=n, grey=greys["demo"]).reshape(n * n, n * n)
        assert np.allclose(images @ images.T, np.eye(n * n), atol=1e-8)
    rng = np.random.default_rng(n)
    block = rng.integers(0, 256, size=(n, n)).astype(np.uint8)
    import scipy.fft
    assert np.allclose(zonal.coefficients(block), scipy.fft.dctn(block.astype(float), norm="ortho"),
                       atol=1e-9)
    images = zonal.basis("haar", block=n).reshape(n * n, n * n)
    assert np.allclose(zonal.coefficients(block, "haar").reshape(-1),
                       images @ block.reshape(-1).astype(float), atol=1e-9)

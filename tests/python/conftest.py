"""What the module's tests share: zonal-cli run as a user runs it, the pictures they hold the
module against, and zonal-cli's tables written out from the module's structured arrays.

CTest sets ZONAL_CLI (the zonal-cli beside the module), PYTHONPATH (build/python), ZONAL_SAMPLES
and ZONAL_TEST_DATA."""

import math
import os
import subprocess

import numpy as np
import pytest
from PIL import Image

import zonal

CLI = os.environ["ZONAL_CLI"]
DEMO = os.path.join(os.environ["ZONAL_SAMPLES"], "demo.bmp")
# A photograph smaller than the 400 x 400 area and no multiple of 8 either way: IJG's test
# picture, 227 x 149 (tests/data/jpeg/README.md).
PHOTO = os.path.join(os.environ["ZONAL_TEST_DATA"], "jpeg", "testorig.jpg")
PICTURES = {"demo": DEMO, "photo": PHOTO}


def run_cli(*args, check=True):
    """zonal-cli's standard output as text; its exit status must be 0 when `check`."""
    done = subprocess.run([CLI, *map(str, args)], capture_output=True, text=True)
    if check and done.returncode != 0:
        raise AssertionError(f"zonal-cli {' '.join(map(str, args))}: {done.stderr}")
    return done


def cli_message(*args):
    """What zonal-cli says is wrong (its first line on standard error, without "zonal-cli: ")."""
    done = run_cli(*args, check=False)
    assert done.returncode != 0, f"zonal-cli {args} succeeded"
    first = done.stderr.splitlines()[0]
    assert first.startswith("zonal-cli: ")
    return first[len("zonal-cli: "):]


def cli_picture(path):
    """A picture zonal-cli wrote, decoded by Pillow: its grey levels."""
    with Image.open(path) as picture:
        return np.asarray(picture.convert("RGB"))[:, :, 0]


def number(value, decimals):
    """A figure as zonal-cli prints it: fixed decimals, "inf", or "-" for none."""
    if value is None or (isinstance(value, float) and math.isnan(value)):
        return "-"
    if math.isinf(value):
        return "inf"
    return f"{value:.{decimals}f}"


# How each field of a table prints: decimals for a float field, None for an integer or text one
# (-1 is zonal-cli's "-" in the zone and bytes fields).
DECIMALS = {"mse": 6, "psnr_db": 4, "ssim": 6, "energy": 6, "position_bits": 2,
            "bits_per_pixel": 4, "coding_gain_db": 4}


def table_text(rows):
    """A structured array written out as zonal-cli prints the table: header and rows."""
    names = rows.dtype.names
    lines = ["\t".join(names)]
    for row in rows:
        cells = []
        for name in names:
            value = row[name]
            if name in DECIMALS:
                cells.append(number(float(value), DECIMALS[name]))
            elif name in ("zone", "bytes") and int(value) == -1:
                cells.append("-")
            else:
                cells.append(str(value))
        lines.append("\t".join(cells))
    return "\n".join(lines) + "\n"


@pytest.fixture(scope="session")
def greys():
    """Each picture's grey levels as the module reads them."""
    return {name: zonal.read(path) for name, path in PICTURES.items()}

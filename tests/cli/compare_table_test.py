#!/usr/bin/python3
"""zonal-cli --compare on the bundled picture held against the method table that numpy, scipy and
scikit-image compute from the formulas (bench/numpy_methods.py --table, built on the tests' model
tests/tools/methods_oracle.py): every row, every figure.

  compare_table_test.py ZONAL_CLI [MODEL_TABLE]

MODEL_TABLE is the model's table saved from an earlier run of numpy_methods.py --table (the run
takes a minute or two); without it the model is run here.

The names, zone, kept and position_bits columns must be the same text, energy the same to the
printed six decimals. MSE, PSNR and SSIM must be the same to their printed decimals, except in
the rows of the transforms whose basis values are multiples of 1/8 (dft, wht, haar): there many
rebuilt values fall on a .5 tie, which the core (exact eighths) and numpy (eighths up to rounding
in the last bit) may round to different sides, so a few pixels differ by one grey level. Those
rows may differ by at most TIE_MSE in MSE, the PSNR that MSE gives, and TIE_SSIM in SSIM; no
other row may differ at all beyond printing.

Run with Debian's /usr/bin/python3 (python3-numpy, python3-scipy, python3-skimage, python3-pil);
exits 0 when the tables agree, 1 with the rows that do not."""

import math
import os
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
PICTURE = os.path.join(ROOT, "samples", "demo.bmp")
TIE_TRANSFORMS = {"dft", "wht", "haar"}
TIE_MSE = 0.03  # measured: 0.026 at most
TIE_SSIM = 2e-4  # measured: 1.6e-4 at most
PRINTED = {"mse": 1e-6, "psnr_db": 1e-4, "ssim": 1e-6, "energy": 1e-6}  # a unit of the last digit
HEADER = "transform\tselect\tzone\tkept\tmse\tpsnr_db\tssim\tenergy\tposition_bits"
COLUMNS = HEADER.split("\t")


def rows_of(text, who):
    lines = text.splitlines()
    if not lines or lines[0] != HEADER:
        sys.exit(f"{who}: the table does not start with its header")
    return [dict(zip(COLUMNS, line.split("\t"))) for line in lines[1:]]


def psnr_of(mse):
    return math.inf if mse == 0 else 10 * math.log10(255 * 255 / mse)


def differences(ours, model):
    """What is wrong with our row against the model's, as text (empty when nothing)."""
    wrong = []
    for column in ("transform", "select", "zone", "kept", "position_bits"):
        if ours[column] != model[column]:
            wrong.append(f"{column} {ours[column]} (model {model[column]})")
    if abs(float(ours["energy"]) - float(model["energy"])) > PRINTED["energy"]:
        wrong.append(f"energy {ours['energy']} (model {model['energy']})")
    ties = ours["transform"] in TIE_TRANSFORMS
    mse, model_mse = float(ours["mse"]), float(model["mse"])
    mse_room = TIE_MSE if ties else PRINTED["mse"]
    if abs(mse - model_mse) > mse_room:
        wrong.append(f"mse {ours['mse']} (model {model['mse']})")
    # PSNR: within what the MSE's room moves it, plus printing.
    if (ours["psnr_db"] == "inf") != (model["psnr_db"] == "inf"):
        wrong.append(f"psnr_db {ours['psnr_db']} (model {model['psnr_db']})")
    elif ours["psnr_db"] != "inf":
        low, high = psnr_of(model_mse + mse_room), psnr_of(max(model_mse - mse_room, 1e-12))
        psnr = float(ours["psnr_db"])
        if not low - PRINTED["psnr_db"] <= psnr <= high + PRINTED["psnr_db"]:
            wrong.append(f"psnr_db {ours['psnr_db']} (model {model['psnr_db']})")
    ssim_room = TIE_SSIM if ties else PRINTED["ssim"]
    if abs(float(ours["ssim"]) - float(model["ssim"])) > ssim_room + 1e-12:
        wrong.append(f"ssim {ours['ssim']} (model {model['ssim']})")
    return ", ".join(wrong)


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    ours = subprocess.run([sys.argv[1], "--compare", PICTURE], check=True, capture_output=True,
                          text=True).stdout
    if len(sys.argv) == 3:
        with open(sys.argv[2], encoding="utf-8") as f:
            model = f.read()
    else:
        model = subprocess.run([sys.executable, os.path.join(ROOT, "bench", "numpy_methods.py"),
                                "--table"], check=True, capture_output=True, text=True).stdout
    ours_rows, model_rows = rows_of(ours, "zonal-cli"), rows_of(model, "numpy_methods.py")
    if len(ours_rows) != len(model_rows):
        sys.exit(f"zonal-cli gives {len(ours_rows)} rows, the model {len(model_rows)}")
    failures = 0
    largest_tie = 0.0
    for ours_row, model_row in zip(ours_rows, model_rows):
        wrong = differences(ours_row, model_row)
        if wrong:
            failures += 1
            name = " ".join(ours_row[c] for c in ("transform", "select", "zone", "kept"))
            print(f"{name}: {wrong}")
        if ours_row["transform"] in TIE_TRANSFORMS:
            largest_tie = max(largest_tie, abs(float(ours_row["mse"]) - float(model_row["mse"])))
    print(f"{len(ours_rows)} rows, {failures} differ; largest MSE difference in the tie rows "
          f"{largest_tie:.6f}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

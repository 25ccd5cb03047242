"""Zonal: block-transform picture coding by zonal coding, over numpy arrays.

Every picture, figure and table equals zonal-cli's for the same input. Pictures are 2-D uint8
arrays of grey levels; tables are numpy structured arrays whose fields are zonal-cli's header
words (a "-" of the printed table is -1 in an integer field, NaN in a float one).
"""

import builtins
import os
from typing import Optional, Union

import numpy as np
import numpy.typing as npt

__version__: str

Grey = npt.NDArray[np.uint8]
Mask = Union[int, str]

class Error(OSError):
    """A picture file Zonal cannot read, with the window's message."""

def isa() -> str:
    """The instruction set the kernels use: "avx512", "avx2" or "baseline"."""

def read(path: Union[str, os.PathLike[str]], channel: str = "red") -> Grey:
    """A picture file's grey levels, (height, width): red components, or with channel="luma"
    BT.601's luma; transparency over white."""

def read_rgb(path: Union[str, os.PathLike[str]]) -> npt.NDArray[np.uint8]:
    """A picture file's colours, (height, width, 3), transparency over white."""

def area(grey: Grey) -> Grey:
    """The 400 x 400 area: grey's top-left corner, 255 where the picture does not reach."""

def zone(grey: Grey, n: int, whole: bool = False) -> Grey:
    """The zonal pass at zone limit n (u + v <= n kept), the exact filter: zonal-cli --zone n."""

class MethodResult:
    """A block method's picture and figures."""

    picture: Grey
    transform: str
    select: str
    zone: Optional[int]
    kept: int
    mse: float
    psnr_db: float
    ssim: Optional[float]
    energy: float
    position_bits: float

def method(
    grey: Grey,
    transform: str = "dct",
    select: str = "zone",
    zone: Optional[int] = None,
    keep: Optional[int] = None,
    mask: Optional[Mask] = None,
    block: int = 8,
    whole: bool = False,
) -> MethodResult:
    """A transform and a rule on every n x n block: zonal-cli --transform --select --report."""

class CodeResult:
    """A coder's rebuilt picture, file and figures."""

    coder: str
    parameter: int
    picture: Grey
    data: Optional[builtins.bytes]
    bytes: Optional[int]
    bits_per_pixel: float
    mse: float
    psnr_db: float
    ssim: Optional[float]
    table: Optional[npt.NDArray[np.uint16]]
    q: Optional[npt.NDArray[np.int16]]
    block_bits: Optional[npt.NDArray[np.uint32]]
    bits: Optional[npt.NDArray[np.int32]]

def code(
    grey: Grey,
    coder: str = "jpeg",
    quality: int = 75,
    budget: Optional[int] = None,
    zone: Optional[int] = None,
    mask: Optional[Mask] = None,
    optimize: bool = False,
    block: int = 8,
    whole: bool = False,
) -> CodeResult:
    """jpeg, libjpeg or allocation on the picture: zonal-cli --coder C --report."""

def sweep(
    grey: Grey,
    transform: Optional[str] = None,
    select: Optional[str] = None,
    block: int = 8,
    whole: bool = False,
) -> np.ndarray:
    """zonal-cli --sweep's table (zone, kept, mse, psnr_db, ssim), or with a method its method
    table (transform, select, zone, kept, mse, psnr_db, ssim, energy, position_bits)."""

def compare(grey: Grey, block: int = 8, whole: bool = False) -> np.ndarray:
    """zonal-cli --compare's method table: every transform, rule and N or K."""

def block_sweep(
    grey: Grey, select: Optional[str] = None, fraction: Optional[float] = None, whole: bool = False
) -> np.ndarray:
    """zonal-cli --block-sweep's table (transform, block, kept, mse, psnr_db, ssim, energy,
    coding_gain_db): every transform at n = 2 ... 32 keeping a share of each block."""

def rd(
    grey: Grey, quality: int = 75, optimize: bool = False, block: int = 8, whole: bool = False
) -> np.ndarray:
    """zonal-cli --rd's table (coder, parameter, bytes, bits_per_pixel, mse, psnr_db, ssim)."""

def mse(a: Grey, b: Grey) -> float:
    """The mean squared error of b against a."""

def psnr(a: Grey, b: Grey) -> float:
    """10 log10(255^2 / mse) in dB; inf for equal pictures."""

def ssim(a: Grey, b: Grey) -> float:
    """The structural similarity index of b to a (pictures at least 11 x 11)."""

def basis(
    transform: str = "dct", block: int = 8, grey: Optional[Grey] = None
) -> npt.NDArray[np.float64]:
    """The n^2 basis images, (n^2, n, n): image i is phi[u][v], (u, v) = (i mod n, i div n)."""

def coefficients(
    block_samples: npt.ArrayLike, transform: str = "dct", grey: Optional[Grey] = None
) -> npt.NDArray[np.float64]:
    """One n x n block's coefficients [v][u] under a transform (no level shift)."""

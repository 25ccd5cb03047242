"""The module from two threads at once: each call gives what it gives alone, and the work runs
with the GIL released, so that Python code in another thread goes on meanwhile."""

import threading

import numpy as np

import zonal
from conftest import DEMO, PHOTO

DEMO_GREY = zonal.area(zonal.read(DEMO))
PHOTO_GREY = zonal.read(PHOTO)

CALLS = [
    lambda: zonal.zone(DEMO_GREY, 3),
    lambda: zonal.zone(PHOTO_GREY, 5, whole=True),
    lambda: zonal.method(DEMO_GREY, "klt", "largest", keep=10).picture,
    lambda: zonal.code(PHOTO_GREY, quality=40, whole=True).data,
    lambda: zonal.code(DEMO_GREY, "allocation", budget=96).picture,
    lambda: zonal.sweep(PHOTO_GREY, select="variance"),
    lambda: zonal.ssim(DEMO_GREY, zonal.zone(DEMO_GREY, 1)),
    lambda: zonal.rd(PHOTO_GREY),
]


def same(a, b):
    if isinstance(a, np.ndarray):
        return a.dtype == b.dtype and a.tobytes() == b.tobytes()
    return a == b


def run_together(first, second):
    results = {}

    def run(key, call):
        results[key] = call()

    threads = [threading.Thread(target=run, args=(0, first)),
               threading.Thread(target=run, args=(1, second))]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    return results[0], results[1]


def test_two_threads_give_what_one_after_the_other_gives():
    alone = [call() for call in CALLS]
    for k in range(len(CALLS)):
        # Each call beside the next one, and beside itself.
        for j in (k, (k + 1) % len(CALLS)):
            a, b = run_together(CALLS[k], CALLS[j])
            assert same(a, alone[k]) and same(b, alone[j]), (k, j)


def test_the_work_releases_the_gil():
    # While one thread works out the method table (half a second or more), Python code in this
    # thread keeps running: this loop spins millions of times. Were the GIL held, it could spin
    # only until the worker entered the module: at most one switch interval, made short here.
    import sys
    interval = sys.getswitchinterval()
    sys.setswitchinterval(1e-4)
    started = threading.Event()
    done = []

    def work():
        started.set()
        zonal.compare(DEMO_GREY)
        done.append(True)

    worker = threading.Thread(target=work)
    worker.start()
    started.wait()
    spins = 0
    while not done:
        spins += 1
    worker.join()
    sys.setswitchinterval(interval)
    assert spins > 500000

#!/usr/bin/python3
# Measures reduced images against their originals, the way a user comparing quantisers would:
# PSNR (ImageMagick compare), mean CIEDE2000 and SSIM (scikit-image, over the RGB channels) and
# butteraugli (its Debian command; the largest distance it finds, lower is better).
#
#   quality_measures.py ORIGINAL REDUCED [ORIGINAL REDUCED ...]
#
# prints one line per pair: "psnr ciede2000 ssim butteraugli".
import subprocess
import sys

import numpy as np
from skimage import color, io
from skimage.metrics import structural_similarity


def rgb(path):
    img = io.imread(path)
    if img.ndim == 2:
        img = np.stack([img] * 3, axis=-1)
    return img[..., :3]


def psnr(a, b):
    run = subprocess.run(["compare", "-metric", "PSNR", a, b, "null:"], capture_output=True, text=True)
    return float(run.stderr.split()[0])


def butteraugli(a, b):
    run = subprocess.run(["butteraugli", a, b], capture_output=True, text=True, check=True)
    return float(run.stdout.split()[0])


def measures(original, reduced):
    a, b = rgb(original), rgb(reduced)
    de = color.deltaE_ciede2000(color.rgb2lab(a), color.rgb2lab(b)).mean()
    ssim = structural_similarity(a, b, channel_axis=-1, data_range=255)
    return psnr(original, reduced), de, ssim, butteraugli(original, reduced)


def main(args):
    if len(args) < 2 or len(args) % 2:
        sys.exit("usage: quality_measures.py ORIGINAL REDUCED [ORIGINAL REDUCED ...]")
    for i in range(0, len(args), 2):
        print("%.4f %.5f %.6f %.5f" % measures(args[i], args[i + 1]), flush=True)


if __name__ == "__main__":
    main(sys.argv[1:])

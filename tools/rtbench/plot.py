#!/usr/bin/python3
"""plot.py -- rtbench's CSV as a picture: sampling time and image error against the grid step,
or the speed-up of the sampling against the thread count.

    tools/rtbench/plot.py CSV PNG [--resolution WxH]
    tools/rtbench/plot.py CSV PNG --speedup [--grid N]

Reads the per-configuration CSV that `rtbench --csv` writes. By default it draws, for each
scene at one trace resolution (512x384 unless told), the median CPU time of the two sampling
passes with its 90th percentile, and the image error against the per-pixel frame (PSNR, and
the share of window pixels off by more than 8/255), from the rows of the fewest threads.
With --speedup (for a run of `rtbench --threads LIST`) it draws, for each scene and
resolution at one grid step (4 unless told), the median wall-clock time of the sampling
passes on the fewest threads over that on each thread count, beside the ideal. Needs Debian's
python3-matplotlib, so it runs with the system's /usr/bin/python3; `./dev.sh plot CSV PNG`
installs the package and runs it so.
"""

import argparse
import csv
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import matplotlib.ticker  # noqa: E402

SCENE_COLOURS = {"boxes": "tab:blue", "spheres": "tab:orange"}


def threads_of(row):
    """The row's thread count; 1 in files written before rtbench had the column."""
    return int(row.get("threads") or 1)


def read_rows(path, width, height):
    """The CSV's rows at one resolution and the fewest threads, by scene, sorted by grid step."""
    with open(path, newline="") as stream:
        rows = [row for row in csv.DictReader(stream)
                if int(row["width"]) == width and int(row["height"]) == height]
    fewest = min((threads_of(row) for row in rows), default=1)
    by_scene = {}
    for row in rows:
        if threads_of(row) == fewest:
            by_scene.setdefault(row["scene"], []).append(row)
    for rows in by_scene.values():
        rows.sort(key=lambda row: int(row["grid"]))
    return by_scene


def number(row, name):
    return float(row[name])


def plot(by_scene, width, height, png):
    figure, (timing, error) = plt.subplots(1, 2, figsize=(10, 4.2), constrained_layout=True)
    share_axis = error.twinx()
    for scene, rows in sorted(by_scene.items()):
        colour = SCENE_COLOURS.get(scene)
        grids = [int(row["grid"]) for row in rows]
        median = [number(row, "sampling_cpu_ms_p50") for row in rows]
        tail = [number(row, "sampling_cpu_ms_p90") for row in rows]
        timing.plot(grids, median, "o-", color=colour, label=f"{scene}, median")
        timing.plot(grids, tail, "v:", color=colour, alpha=0.7, label=f"{scene}, 90th percentile")

        adaptive = [row for row in rows if int(row["grid"]) > 1]
        steps = [int(row["grid"]) for row in adaptive]
        error.plot(steps, [number(row, "psnr_db_p50") for row in adaptive], "o-", color=colour,
                   label=f"{scene}, PSNR")
        share_axis.plot(steps, [100.0 * number(row, "share_over_8_p50") for row in adaptive],
                        "s--", color=colour, alpha=0.7, label=f"{scene}, pixels off > 8/255")

    for axis in (timing, error):
        axis.set_xscale("log", base=2)
        axis.set_xticks([1, 2, 4, 8, 16, 32])
        axis.set_xticklabels(["1\n(every pixel)", "2", "4", "8", "16", "32"])
        axis.set_xlabel("grid step (trace pixels)")
        axis.grid(True, which="major", alpha=0.3)
    timing.set_yscale("log")
    timing.yaxis.set_major_formatter(matplotlib.ticker.ScalarFormatter())
    timing.yaxis.set_minor_formatter(matplotlib.ticker.FormatStrFormatter("%g"))
    timing.set_ylabel("CPU time of the two sampling passes (ms)")
    timing.set_title(f"Sampling time at {width} x {height}")
    timing.legend(fontsize=8)
    error.set_ylabel("PSNR against the per-pixel frame (dB, median)")
    share_axis.set_ylabel("window pixels off by more than 8/255 (%, median)")
    error.set_title("Image error against tracing every pixel")
    lines, labels = error.get_legend_handles_labels()
    more_lines, more_labels = share_axis.get_legend_handles_labels()
    error.legend(lines + more_lines, labels + more_labels, fontsize=8, loc="upper right")
    figure.savefig(png, dpi=100)


def read_scaling(path, grid):
    """Thread counts and speed-ups at one grid step, by (scene, resolution)."""
    by_case = {}
    with open(path, newline="") as stream:
        for row in csv.DictReader(stream):
            if int(row["grid"]) == grid:
                case = (row["scene"], f"{row['width']}x{row['height']}")
                by_case.setdefault(case, []).append(
                    (threads_of(row), float(row["sampling_wall_ms_p50"])))
    scaling = {}
    for case, points in by_case.items():
        points.sort()
        base_threads, base_ms = points[0]
        scaling[case] = [(threads, base_ms / ms * base_threads) for threads, ms in points]
    return scaling


def plot_speedup(scaling, grid, png):
    figure, axis = plt.subplots(figsize=(6.4, 4.6), constrained_layout=True)
    most = 1
    for (scene, resolution), points in sorted(scaling.items()):
        threads = [t for t, _ in points]
        speedups = [s for _, s in points]
        most = max(most, max(threads))
        style = "o-" if resolution == "1024x768" else "s--"
        axis.plot(threads, speedups, style, color=SCENE_COLOURS.get(scene),
                  label=f"{scene}, {resolution}")
    axis.plot([1, most], [1, most], ":", color="grey", label="ideal")
    axis.set_xlabel("sampling threads")
    axis.set_ylabel("speed-up of the two sampling passes (wall clock, median)")
    axis.set_title(f"Sampling on every core, grid step {grid}")
    axis.grid(True, alpha=0.3)
    axis.legend(fontsize=8)
    figure.savefig(png, dpi=100)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("csv", help="the file written by rtbench --csv")
    parser.add_argument("png", help="the picture to write")
    parser.add_argument("--resolution", default="512x384", help="trace resolution WxH")
    parser.add_argument("--speedup", action="store_true",
                        help="speed-up against the thread count instead")
    parser.add_argument("--grid", type=int, default=4, help="grid step of the speed-ups")
    arguments = parser.parse_args()
    if arguments.speedup:
        scaling = read_scaling(arguments.csv, arguments.grid)
        if not any(len(points) > 1 for points in scaling.values()):
            sys.exit(f"plot.py: {arguments.csv} has no grid {arguments.grid} rows at several "
                     "thread counts (rtbench --threads LIST)")
        plot_speedup(scaling, arguments.grid, arguments.png)
        return
    try:
        width, height = (int(side) for side in arguments.resolution.split("x"))
    except ValueError:
        sys.exit(f"plot.py: --resolution \"{arguments.resolution}\": WxH, e.g. 512x384")
    by_scene = read_rows(arguments.csv, width, height)
    if not by_scene:
        sys.exit(f"plot.py: {arguments.csv} has no rows at {arguments.resolution}")
    plot(by_scene, width, height, arguments.png)


if __name__ == "__main__":
    main()

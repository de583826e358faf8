#!/usr/bin/python3
"""The p99 of reads and writes against the number of simulated operators, from the figures
bench_load appends (one JSON line per run), as a PNG.

    bench/plot_load.py bench/load/figures.jsonl bench/load/p99.png

Needs matplotlib (Debian package python3-matplotlib, for the system's /usr/bin/python3). Runs whose label starts with "curve" are
the curve; they are grouped by database and number of app servers.
"""
import json
import sys


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: bench/plot_load.py FIGURES.jsonl OUT.png")
    try:
        import matplotlib
        matplotlib.use("Agg")
        import matplotlib.pyplot as plt
    except ImportError:
        sys.exit("plot_load.py needs matplotlib: apt-get install python3-matplotlib")

    groups = {}
    with open(sys.argv[1], encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if not line:
                continue
            run = json.loads(line)
            if not run.get("label", "").startswith("curve"):
                continue
            name = "%s, %d app server%s" % (
                "PostgreSQL" if run["database"] == "postgresql" else "SQLite",
                run["servers"], "" if run["servers"] == 1 else "s")
            groups.setdefault(name, []).append(run)
    if not groups:
        sys.exit("no run labelled curve... in " + sys.argv[1])

    fig, ax = plt.subplots(figsize=(8, 5), dpi=120)
    colors = ["tab:blue", "tab:orange", "tab:green", "tab:red"]
    for i, (name, runs) in enumerate(sorted(groups.items())):
        runs.sort(key=lambda r: r["operators"])
        x = [r["operators"] for r in runs]
        color = colors[i % len(colors)]
        ax.plot(x, [r["read_p99"] for r in runs], "o-", color=color, label=name + ": reads p99")
        ax.plot(x, [r["write_p99"] for r in runs], "s--", color=color,
                label=name + ": writes p99")
    ax.axhline(20, color="grey", linestyle=":", linewidth=1)
    ax.axhline(50, color="grey", linestyle=":", linewidth=1)
    ax.set_yscale("log")
    ax.set_xscale("log")
    ticks = sorted({r["operators"] for runs in groups.values() for r in runs})
    ax.set_xticks(ticks)
    ax.set_xticklabels([str(t) for t in ticks])
    ax.minorticks_off()
    ax.text(ticks[0], 20, " goal for reads, 20 ms", va="bottom", color="grey")
    ax.text(ticks[0], 50, " goal for writes, 50 ms", va="bottom", color="grey")
    ax.set_xlabel("simulated operators (log scale)")
    ax.set_ylabel("p99 latency, ms (log scale)")
    ax.set_title("The day's peak: p99 of the calls against the operators")
    ax.grid(True, which="both", alpha=0.3)
    ax.legend(fontsize=8)
    fig.tight_layout()
    fig.savefig(sys.argv[2])


if __name__ == "__main__":
    main()

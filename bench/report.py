#!/usr/bin/python3
"""Prints the benchmark table from the results that bench/run collected.

Input: a tab-separated file, one measurement per line:
  case  size_label  bytes  seconds  peak_rss_kb  note
seconds is the median of the timed runs; an empty seconds field means the case could not run,
and note then says why. Output: per document size, every case raw (time, MB/s, peak RSS) with
its ratio to Lorvane's one-shot SQL conversion, then the exponents and the goals.
"""
import math
import sys

LABELS = {
    "read": "read the file (dd)",
    "memchr": "memchr('<') pass",
    "pugixml": "pugixml in-situ parse",
    "pugixml_sql": "plain C++ over a pugixml DOM -> the same SQL text",
    "libxml2_sax": "libxml2 SAX, empty handlers",
    "expat": "expat, empty handlers",
    "et": "ElementTree iterparse -> rows",
    "lxml": "lxml iterparse -> rows",
    "xmlstarlet": "xmlstarlet sel -> rows",
    "xmltable_flat": "PostgreSQL XMLTABLE flat",
    "xmltable_lateral": "PostgreSQL XMLTABLE LATERAL",
    "lorvane_scan": "Lorvane scan alone (no rules)",
    "lorvane_sql_inproc": "Lorvane parse+SQL, in process",
    "lorvane_sql": "Lorvane one-shot -> SQL text",
    "lorvane_json": "Lorvane one-shot -> JSON",
    "lorvane_detect20": "Lorvane one-shot -> SQL text, template detected among 20 sections",
    "lorvane_detect20_window": "Lorvane detection alone, 20 sections, both passes (as the window runs it)",
    "small_sql_inproc": "Lorvane small files -> SQL text",
    "folder_1": "Lorvane -folder= -> SQL text, 1 core",
    "folder_4": "Lorvane -folder= -> SQL text, 4 cores",
    "folder_all": "Lorvane -folder= -> SQL text, all cores",
    "oneshot_per_file": "Lorvane one process per file -> SQL text",
    "startup": "Lorvane one process: open the project, convert 10 KB",
    "queue_sqlite": "Lorvane queue run -> SQLite",
    "queue_pg": "Lorvane queue run -> PostgreSQL",
    "queue_sqlite_pg": "Lorvane queue run, SQLite queue -> PostgreSQL",
    "ceiling_sqlite_array": "array-bound INSERT -> SQLite",
    "ceiling_pg_array": "array-bound INSERT -> PostgreSQL",
    "ceiling_sqlite_array_per_doc": "array-bound INSERT -> SQLite, a transaction per document",
    "ceiling_pg_array_per_doc": "array-bound INSERT -> PostgreSQL, a transaction per document",
    "ceiling_sqlite_import": "sqlite3 .import",
    "ceiling_pg_copy": "psql \\copy",
}


def load(path):
    rows = []
    for line in open(path, encoding="utf-8"):
        parts = line.rstrip("\n").split("\t")
        if len(parts) < 6:
            continue
        case, label, size, secs, rss, note = parts[:6]
        rows.append({"case": case, "label": label, "bytes": int(size),
                     "secs": float(secs) if secs else None,
                     "rss": int(rss) if rss else None, "note": note})
    return rows


def get(rows, case, label):
    for r in rows:
        if r["case"] == case and r["label"] == label:
            return r
    return None


def secs(rows, case, label):
    r = get(rows, case, label)
    return r["secs"] if r else None


def fit(points):
    """Least-squares slope of log y on log x."""
    pts = [(math.log(x), math.log(y)) for x, y in points if x and y]
    if len(pts) < 2:
        return None
    mx = sum(p[0] for p in pts) / len(pts)
    my = sum(p[1] for p in pts) / len(pts)
    den = sum((p[0] - mx) ** 2 for p in pts)
    return sum((p[0] - mx) * (p[1] - my) for p in pts) / den if den else None


def fmt_secs(s):
    return "%.4f" % s if s < 1 else "%.2f" % s


def print_table(rows, out):
    labels = []
    for r in rows:
        if r["label"] not in labels and r["case"] != "callgrind" and not r["case"].startswith("scale_"):
            labels.append(r["label"])
    for label in labels:
        group = [r for r in rows if r["label"] == label and r["case"] != "callgrind"]
        base = secs(rows, "lorvane_sql", label)
        out.write("\n### %s (%s bytes)\n\n" % (label, "{:,}".format(group[0]["bytes"])))
        out.write("| case | median s | MB/s | peak RSS MB | time / Lorvane SQL |\n")
        out.write("|---|---:|---:|---:|---:|\n")
        for r in group:
            name = LABELS.get(r["case"], r["case"])
            if r["secs"] is None:
                out.write("| %s | n/a (%s) | | | |\n" % (name, r["note"]))
                continue
            mbs = r["bytes"] / 1e6 / r["secs"] if r["secs"] > 0 else float("inf")
            ratio = "%.2f" % (r["secs"] / base) if base else "n/a"
            rss = "%.1f" % (r["rss"] / 1024) if r["rss"] else ""
            extra = " (%s)" % r["note"] if r["note"] else ""
            out.write("| %s%s | %s | %.1f | %s | %s |\n" % (name, extra, fmt_secs(r["secs"]), mbs, rss, ratio))


def goal(out, text, value, ok):
    if value is None:
        out.write("| %s | n/a | not measured |\n" % text)
    else:
        out.write("| %s | %s | %s |\n" % (text, value, "met" if ok else "NOT met"))


def print_goals(rows, out):
    big = [r["label"] for r in rows if r["case"] == "pugixml"]
    largest = max(big, key=lambda l: get(rows, "pugixml", l)["bytes"]) if big else None
    out.write("\n### Goals (largest document: %s)\n\n| goal | measured | |\n|---|---:|---|\n" % largest)

    def ratio(a, b, label=largest):
        x, y = secs(rows, a, label), secs(rows, b, label)
        return x / y if x and y else None

    r = ratio("pugixml", "lorvane_scan")
    goal(out, "scan >= 1.5x pugixml in-situ", r and "%.2fx" % r, r and r >= 1.5)
    r = ratio("libxml2_sax", "lorvane_scan")
    goal(out, "scan >= 2x libxml2 SAX", r and "%.2fx" % r, r and r >= 2)
    for peer, need in (("et", 5), ("lxml", 9), ("xmltable_flat", 25), ("xmltable_lateral", 25)):
        r = ratio(peer, "lorvane_sql")
        goal(out, "one-shot SQL >= %dx %s" % (need, LABELS[peer]), r and "%.1fx" % r, r and r >= need)
    r = ratio("lorvane_sql", "pugixml")
    goal(out, "one-shot SQL <= 1.7x pugixml parse time", r and "%.2fx" % r, r and r <= 1.7)
    sized = [(get(rows, "lorvane_sql", l)["bytes"], get(rows, "lorvane_sql", l)) for l in big
             if get(rows, "lorvane_sql", l) and get(rows, "lorvane_sql", l)["bytes"] >= 900000]
    e = fit([(b, r["secs"]) for b, r in sized])
    goal(out, "time exponent 0.95..1.05 (one-shot SQL, 1 MB up)", e and "%.3f" % e, e and 0.95 <= e <= 1.05)
    e = fit([(b, r["rss"]) for b, r in sized])
    goal(out, "peak-memory exponent (one-shot SQL, 1 MB up)", e and "%.3f" % e, True)
    r = get(rows, "lorvane_sql", largest) if largest else None
    m = r["rss"] * 1024 / r["bytes"] if r and r["rss"] and r["secs"] else None
    goal(out, "peak RSS <= 1.5x document size", m and "%.2fx" % m, m and m <= 1.5)
    small = [r for r in rows if r["case"] == "small_sql_inproc"]
    if small and small[0]["secs"]:
        n = int(small[0]["note"].split()[0])
        fps = n / small[0]["secs"]
        goal(out, ">= 20,000 small files/s to SQL text", "%.0f files/s" % fps, fps >= 20000)
    else:
        goal(out, ">= 20,000 small files/s to SQL text", None, False)
    for peer_goal in ("lorvane_sql", "lorvane_json"):
        r = ratio("pugixml_sql", peer_goal)
        goal(out, "%s >= 1.5x faster than the plain pugixml converter" % LABELS[peer_goal],
             r and "%.2fx" % r, r and r >= 1.5)
    for case, need in (("folder_all", 20000), ("folder_1", 2000)):
        r = get(rows, case, "small")
        fps = int(r["note"].split()[0]) / r["secs"] if r and r["secs"] else None
        goal(out, "%s >= %s files/s" % (LABELS[case], "{:,}".format(need)),
             fps and "%.0f files/s" % fps, fps and fps >= need)
    r = get(rows, "oneshot_per_file", "small")
    if r and r["secs"]:
        out.write("| (%s) | %.0f files/s | shown |\n" % (LABELS["oneshot_per_file"], int(r["note"].split()[0]) / r["secs"]))
    s = secs(rows, "startup", "10K")
    out.write("| (%s) | %s | shown |\n" % (LABELS["startup"], "%.1f ms" % (s * 1000) if s else "n/a"))
    for queue, ceiling in (("queue_sqlite", "ceiling_sqlite_array"), ("queue_pg", "ceiling_pg_array"),
                           ("queue_sqlite_pg", "ceiling_pg_array")):
        # The goal: against the same rows cut into one transaction per document, as the queue
        # run commits them; the ceiling in one transaction is shown beside it.
        q, per_doc = secs(rows, queue, "small"), secs(rows, ceiling + "_per_doc", "small")
        r = per_doc / q if q and per_doc else None
        goal(out, "%s >= 0.9x %s" % (LABELS[queue], LABELS[ceiling + "_per_doc"]), r and "%.2fx" % r,
             r and r >= 0.9)
        c = secs(rows, ceiling, "small")
        r = c / q if q and c else None
        out.write("| (%s against %s) | %s | shown |\n"
                  % (LABELS[queue], LABELS[ceiling], r and "%.2fx" % r or "n/a"))
        # The queue run less the in-process conversion of the same files to SQL text, i.e. what
        # delivering the rows costs (shown, not a goal).
        p = secs(rows, "small_sql_inproc", "small")
        d = q - p if q and p and q > p else None
        r = per_doc / d if d and per_doc else None
        out.write("| (delivery alone: %s less the parse, against a transaction per document) | %s | shown |\n"
                  % (LABELS[queue], r and "%.2fx" % r or "n/a"))
    # Detection's cost in a conversion: the one-shot that must choose among 20 sections against
    # the same one-shot with the one-section project (the same SQL text).
    d = [r for r in rows if r["case"] == "lorvane_detect20" and r["secs"]]
    for row in d:
        s = secs(rows, "lorvane_sql", row["label"])
        r = row["secs"] / s if s else None
        goal(out, "conversion with detection over 20 sections (%s) <= 1.3x the one-shot without" % row["label"],
             r and "%.2fx" % r, r and r <= 1.3)
    if not d:
        goal(out, "conversion with detection over 20 sections <= 1.3x the one-shot without", None, False)
    for r in rows:
        if r["case"] == "callgrind":
            out.write("\nInstructions per input byte (callgrind, %s): %s\n" % (r["label"], r["note"]))


SCALING = {
    "scale_nest": "nesting depth, one value at the innermost",
    "scale_nest_values": "nesting depth, a value at every level",
    "scale_names": "distinct element names",
    "scale_attrs": "kept attributes of one element",
    "scale_sections": "project opening, template sections",
}


def print_scaling(rows, out):
    """Inputs whose cost must grow linearly: the exponent of time and peak RSS over the sizes,
    and whether peak RSS stays within 20x the input plus 50 MB."""
    cases = []
    for r in rows:
        if r["case"].startswith("scale_") and r["case"] not in cases:
            cases.append(r["case"])
    if not cases:
        return
    out.write("\n### Linear cost in any input (one-shot to SQL text)\n\n")
    out.write("| input | sizes | seconds | peak RSS MB | time exponent | RSS <= 20x input + 50 MB |\n")
    out.write("|---|---|---|---|---:|---|\n")
    for case in cases:
        group = [r for r in rows if r["case"] == case]
        done = [r for r in group if r["secs"] is not None]
        sizes = ", ".join(r["label"] for r in group)
        times = ", ".join(fmt_secs(r["secs"]) if r["secs"] is not None else "n/a (%s)" % r["note"]
                          for r in group)
        rss = ", ".join("%.0f" % (r["rss"] / 1024) if r["rss"] else "" for r in done)
        # Times of a few milliseconds are start-up: the exponent is taken from 50 ms up.
        counts = [(int(r["note"]), r["secs"]) for r in done if r["note"].isdigit() and r["secs"] >= 0.05]
        e = fit(counts)
        within = all(r["rss"] * 1024 <= 20 * r["bytes"] + 50e6 for r in done if r["rss"])
        out.write("| %s | %s | %s | %s | %s | %s |\n" % (
            SCALING.get(case, case), sizes, times, rss, "%.2f" % e if e is not None else "n/a",
            ("yes" if within else "NO") if done else "n/a"))


def main():
    rows = load(sys.argv[1])
    print_table(rows, sys.stdout)
    print_goals(rows, sys.stdout)
    print_scaling(rows, sys.stdout)


if __name__ == "__main__":
    main()

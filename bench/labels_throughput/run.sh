#!/usr/bin/env bash
# Labels per second from a SQLite table into a PDF: this program's batch mode
# against two anchors on the same records and sheet (A4, 3 x 9 labels of
# 63.5 x 29.6 mm, one line of Chinese text and the record's EAN-13 value),
# side by side in one run: a short ReportLab script (reportlab_labels.py,
# Debian python3-reportlab) and glabels-3-batch. Prints wall time, labels per
# second and peak memory of each measured run and the throughput ratios;
# checks that every PDF has a page per 27 records.
#   run.sh [BUILD_DIR] [N ...]        (default: build, 10000 100000 1000000)
# glabels-3-batch runs on every N up to GLABELS_MAX (default 10000) and the
# ReportLab script up to REPORTLAB_MAX (default 100000); above those they are
# not run and no figure is given for them: their cost does not grow linearly
# with the records, so none is made up.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build}" && pwd)
shift || true
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(10000 100000 1000000)
glabels_max=${GLABELS_MAX:-10000}
reportlab_max=${REPORTLAB_MAX:-100000}
prog="$build/bin/labelprint"
[ -x "$prog" ] || { echo "run.sh: build labelprint first ($prog)" >&2; exit 1; }
command -v glabels-3-batch >/dev/null || { echo "run.sh: glabels-3-batch missing (scripts/setup)" >&2; exit 1; }
/usr/bin/python3 -c 'import reportlab' 2>/dev/null || { echo "run.sh: python3-reportlab missing (scripts/setup)" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/labels_throughput.XXXXXX")
trap 'rm -rf "$work"' EXIT

# wall seconds and peak RSS (MB) of a command, from GNU time.
measure() {
    local log=$1
    shift
    /usr/bin/time -v -o "$log.time" "$@" >"$log" 2>&1 || { cat "$log" "$log.time" >&2; return 1; }
    awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, t, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + t[i]; wall = s }
                /Maximum resident set size/ { rss = $2 / 1024 }
                END { printf "%.3f %.1f\n", wall, rss }' "$log.time"
}

pages_of() { pdfinfo "$1" | awk '/^Pages:/ {print $2}'; }

# One measured run: prints its line and leaves its seconds in $run_s.
run_s=0
report_run() { # n program pdf log command...
    local n=$1 name=$2 pdf=$3 log=$4
    shift 4
    local s mb pages
    read -r s mb < <(measure "$log" "$@")
    pages=$(pages_of "$pdf")
    [ "$pages" -eq $(((n + 26) / 27)) ] || { echo "run.sh: $name made $pages pages for $n records" >&2; exit 1; }
    printf '%-8s %-16s %9.2f %10.0f %9.1f %7s %9s\n' "$n" "$name" "$s" "$(echo "$n / $s" | bc -l)" "$mb" "$pages" \
        "$(du -k "$pdf" | cut -f1)"
    run_s=$s
}

printf '%-8s %-16s %9s %10s %9s %7s %9s\n' records program wall_s labels/s peak_MB pages pdf_KB
for n in "${sizes[@]}"; do
    dir="$work/$n"
    mkdir -p "$dir/home"
    "$here/make_glabels_doc.py" "$n" "$dir"

    report_run "$n" labelprint "$dir/ours.pdf" "$dir/ours.log" env -u DISPLAY QT_QPA_PLATFORM=offscreen \
        "$prog" --db "$dir/labels.db" --table labels --barcode barcode --name name --pdf "$dir/ours.pdf"
    our_s=$run_s
    if [ "$n" -le "$reportlab_max" ]; then
        report_run "$n" reportlab-script "$dir/reportlab.pdf" "$dir/reportlab.log" \
            /usr/bin/python3 "$here/reportlab_labels.py" "$dir/labels.db" "$dir/reportlab.pdf"
        printf '%-8s throughput ratio labelprint / reportlab-script: %.2fx\n' "$n" "$(echo "$run_s / $our_s" | bc -l)"
    else
        printf '%-8s %-16s %9s (not run above REPORTLAB_MAX=%s)\n' "$n" reportlab-script - "$reportlab_max"
    fi
    if [ "$n" -le "$glabels_max" ]; then
        report_run "$n" glabels-3-batch "$dir/glabels.pdf" "$dir/glabels.log" \
            env HOME="$dir/home" XDG_CONFIG_HOME="$dir/home/.config" \
            glabels-3-batch -o "$dir/glabels.pdf" "$dir/labels.glabels"
        printf '%-8s throughput ratio labelprint / glabels-3-batch: %.2fx\n' "$n" "$(echo "$run_s / $our_s" | bc -l)"
    else
        printf '%-8s %-16s %9s (not run above GLABELS_MAX=%s)\n' "$n" glabels-3-batch - "$glabels_max"
    fi
    rm -rf "$dir"
done

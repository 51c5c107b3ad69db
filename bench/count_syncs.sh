#!/bin/sh
# Counts the syncs of durable saves from the system calls, with strace, for
# the engine and for SQLite: each side runs twice (0 and N saves) under
# `strace -f -c -e trace=fsync,fdatasync`, and the difference over N is the
# syncs per save, directory syncs included. The figures check the counts
# that bench_vs_sqlite takes itself (bench/sync_count.h).
# Usage: bench/count_syncs.sh [BENCH_DIR [N]]   (default build-bench, 200)
set -eu
bench=${1:-build-bench}/bin/bench_vs_sqlite
n=${2:-200}
if ! command -v strace >/dev/null 2>&1; then
    echo "count_syncs.sh: strace is not installed" >&2
    exit 2
fi
if [ ! -x "$bench" ]; then
    echo "count_syncs.sh: $bench: not built (make bench)" >&2
    exit 2
fi
syncs() {
    strace -f -c -e trace=fsync,fdatasync -o /dev/stdout "$bench" syncs "$1" "$2" |
        awk '$NF == "fsync" || $NF == "fdatasync" { total += $4 } END { print total + 0 }'
}
for side in engine sqlite; do
    base=$(syncs "$side" 0)
    more=$(syncs "$side" "$n")
    echo "$side: $(( more - base )) syncs for $n saves:" \
        "$(awk -v d=$(( more - base )) -v n="$n" 'BEGIN { printf "%.2f", d / n }') per save"
done

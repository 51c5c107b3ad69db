#!/bin/sh
# Runs one fuzz target over a copy of its corpus for a while.
#   fuzz_run.sh FUZZER CORPUS_DIR SECONDS [FINDINGS_DIR]
# With FUZZ_RUNS set, the run is a fixed number of inputs from a fixed seed
# instead (FUZZ_SEED, default 1), so that the test suite gives the same
# verdict on every run of the same tree; `make fuzz` explores by time.
# Fails on a crash, a sanitizer report, a leak, an input that runs longer
# than 10 seconds or needs more than 2 GB; the input that did it is kept in
# FINDINGS_DIR (default: ./fuzz-findings) and named in the output.
fuzzer=$1
corpus=$2
seconds=${3:-5}
findings=${4:-fuzz-findings}
name=$(basename "$fuzzer")

if [ ! -x "$fuzzer" ]; then
  echo "$fuzzer is not built"
  exit 1
fi
# The targets rewrite their table files for every input: a memory file
# system makes that several times faster.
if [ -z "$FUZZ_TMPDIR" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
  FUZZ_TMPDIR=/dev/shm
fi
TMPDIR=${FUZZ_TMPDIR:-${TMPDIR:-/tmp}}
export TMPDIR
work=$(mktemp -d "$TMPDIR/cdzfr-XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/corpus" "$work/artifacts" "$work/tmp"
[ -d "$corpus" ] && cp -R "$corpus/." "$work/corpus/"

if [ -n "$FUZZ_RUNS" ]; then
  limit="-runs=$FUZZ_RUNS -seed=${FUZZ_SEED:-1}"
else
  limit="-max_total_time=$seconds"
fi

# The targets' own scratch directories go below the work directory, so that
# nothing stays behind when a target stops on a finding.
TMPDIR="$work/tmp" \
ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:$ASAN_OPTIONS" \
UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:$UBSAN_OPTIONS" \
  "$fuzzer" $limit -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
    -print_final_stats=1 -print_funcs=0 -artifact_prefix="$work/artifacts/" "$work/corpus"
status=$?

if [ $status -ne 0 ] || [ -n "$(ls -A "$work/artifacts")" ]; then
  mkdir -p "$findings/$name"
  cp "$work/artifacts/"* "$findings/$name/" 2>/dev/null
  echo "$name failed (exit $status); the inputs are in $(cd "$findings/$name" && pwd)"
  exit 1
fi
if [ -n "$FUZZ_RUNS" ]; then
  echo "$name: no finding in $FUZZ_RUNS inputs"
else
  echo "$name: no finding in $seconds seconds"
fi

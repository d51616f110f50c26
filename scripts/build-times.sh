#!/usr/bin/env bash
# Prints the slowest steps (compiles, links) of the last build in a build
# directory, from Ninja's log, so that growth of the build stays visible.
# Usage: scripts/build-times.sh [BUILD_DIR] [COUNT]   (defaults: build/test, 25)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${1:-build/test}
COUNT=${2:-25}
LOG="$BUILD_DIR/.ninja_log"
if [ ! -f "$LOG" ]; then
  echo "build-times: no $LOG (build first)" >&2
  exit 1
fi
# The log keeps every run's entries; the latest line of an output is its last
# build. A unity batch names the sources it holds in its .cxx file.
python3 - "$LOG" "$BUILD_DIR" "$COUNT" <<'PY'
import os, re, sys
log, build_dir, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
latest = {}
with open(log) as f:
    for line in f:
        if line.startswith('#'):
            continue
        parts = line.rstrip('\n').split('\t')
        if len(parts) < 5:
            continue
        start, end, _, output = int(parts[0]), int(parts[1]), parts[2], parts[3]
        latest[output] = (start, end)
if not latest:
    print('build-times: the log is empty'); sys.exit(0)
steps = sorted(latest.items(), key=lambda kv: kv[1][1] - kv[1][0], reverse=True)
total = sum(e - s for s, e in latest.values())
wall = max(e for _, e in latest.values()) - min(s for s, _ in latest.values())
print(f'{len(steps)} steps, {total / 1000:.1f} s of work, {wall / 1000:.1f} s from first start to last end')
def describe(output):
    m = re.search(r'(unity_\d+_cxx)\.cxx\.o$', output)
    if not m:
        return ''
    source = os.path.join(build_dir, output[:-2])
    try:
        with open(source) as f:
            names = [os.path.basename(l.split('"')[1]) for l in f if l.startswith('#include "')]
        return '  [' + ', '.join(names) + ']'
    except OSError:
        return ''
for output, (s, e) in steps[:count]:
    print(f'{(e - s) / 1000:8.1f} s  {output}{describe(output)}')
PY

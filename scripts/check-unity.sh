#!/usr/bin/env bash
# Compiles every target as a single unity batch, syntax only, so that a name
# clash between any two sources of a target shows up now rather than when a
# later change moves them into one batch of the test build.
# Usage: scripts/check-unity.sh [BUILD_DIR]   (default: build/unity-check)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${1:-build/unity-check}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKAVO_WERROR=ON \
  -DKAVO_UNITY=ON -DKAVO_UNITY_BATCH_SIZE=0 -DKAVO_BENCH=ON >/dev/null
python3 - "$BUILD_DIR" "${KAVO_JOBS:-$(nproc)}" <<'PY'
import concurrent.futures, json, shlex, subprocess, sys
build_dir, jobs = sys.argv[1], int(sys.argv[2])
units = []
for entry in json.load(open(f'{build_dir}/compile_commands.json')):
    if '/Unity/unity_' not in entry['file']:
        continue
    args, skip = [], False
    for arg in shlex.split(entry['command']):
        if skip:
            skip = False
        elif arg in ('-o', '-MF', '-MT'):
            skip = True
        elif arg != '-MD' and not arg.endswith('ccache'):
            args.append(arg)
    units.append((entry['file'], args + ['-fsyntax-only'], entry['directory']))
def check(unit):
    name, args, directory = unit
    result = subprocess.run(args, cwd=directory, capture_output=True, text=True)
    return name, result.returncode, result.stderr
failed = 0
with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
    for name, code, errors in pool.map(check, units):
        if code:
            failed += 1
            print(f'== {name}')
            print('\n'.join(l for l in errors.splitlines() if 'error:' in l))
print(f'check-unity: {len(units)} targets, {failed} with clashes')
sys.exit(1 if failed else 0)
PY

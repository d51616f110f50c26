#!/usr/bin/env bash
# Installs what is missing, builds the local server and runs it on 127.0.0.1
# (port 7340 unless --port is given). On the first start it seeds the user
# "local" and prints the generated password once on its ready line; set
# KAVO_SERVER_PASSWORD or pass --password-file to choose it. Extra arguments go
# to kavo-server (see --help).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

BUILD_DIR=${KAVO_RUN_BUILD_DIR:-build/run}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKAVO_BENCH=OFF ${KAVO_CMAKE_ARGS:-}
cmake --build "$BUILD_DIR" --target kavo-server -j "${KAVO_JOBS:-$(nproc)}"

exec "$BUILD_DIR/apps/kavo-server/kavo-server" "$@"

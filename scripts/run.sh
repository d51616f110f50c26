#!/usr/bin/env bash
# Installs what is missing, builds the editor and the local server, and starts the editor.
# Without WEB_HOST the editor starts its own kavo-server on a free port of 127.0.0.1 (its
# database under the editor's data directory) and signs the local user in by itself; it stops
# that server when it exits. Extra arguments go to kavo-editor (for example
# --http-proxy=HOST:PORT).
#
#   KAVO_RUN=server bash scripts/run.sh [kavo-server options]   # only the server, on :7340
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

BUILD_DIR=${KAVO_RUN_BUILD_DIR:-build/run}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKAVO_BENCH=OFF ${KAVO_CMAKE_ARGS:-}

if [ "${KAVO_RUN:-editor}" = server ]; then
  cmake --build "$BUILD_DIR" --target kavo-server -j "${KAVO_JOBS:-$(nproc)}"
  exec "$BUILD_DIR/apps/kavo-server/kavo-server" "$@"
fi

cmake --build "$BUILD_DIR" --target kavo-editor kavo-server -j "${KAVO_JOBS:-$(nproc)}"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "run.sh: no display (neither DISPLAY nor WAYLAND_DISPLAY is set): kavo-editor needs one." >&2
  echo "run.sh: built $BUILD_DIR/apps/kavo-editor/kavo-editor; start it from a desktop session," >&2
  echo "run.sh: or under Xvfb: xvfb-run -s '-screen 0 1600x1000x24' $BUILD_DIR/apps/kavo-editor/kavo-editor" >&2
  exit 1
fi

export KAVO_SERVER_BINARY="$PWD/$BUILD_DIR/apps/kavo-server/kavo-server"
exec "$BUILD_DIR/apps/kavo-editor/kavo-editor" "$@"

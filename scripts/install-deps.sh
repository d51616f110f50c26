#!/usr/bin/env bash
# Installs the Debian packages Kavo needs to build and test. Idempotent: only
# missing packages are installed, and the package index is refreshed at most once.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build ccache pkg-config python3 git
  clang-14 libclang-rt-14-dev
  # tests and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  # the stream benchmark's peer (never linked into the product)
  libprotobuf-dev
  # foundation libraries
  qt6-base-dev qcoro-qt6-dev nlohmann-json3-dev
  qt6-websockets-dev qt6-httpserver-dev libsqlite3-dev libssl-dev
  libcairo2-dev libpolyclipping-dev libpugixml-dev zlib1g-dev
  # the script machine (loaded privately by libkavo_native)
  libluajit-5.1-dev
  # fonts pinned by widget tests
  fonts-inter
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all ${#PACKAGES[@]} packages present"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
echo "install-deps: installing ${missing[*]}"
if ! $SUDO apt-get install -y --no-install-recommends "${missing[@]}"; then
  $SUDO apt-get update
  $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi

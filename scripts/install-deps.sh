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
  # the text engine
  libharfbuzz-dev libfreetype-dev libicu-dev
  # fonts pinned by widget tests; the text engine's test fonts and fallbacks
  fonts-inter fonts-roboto fonts-noto-cjk fonts-noto-core
  # the editor's bundled root certificates are copied from here at build time
  ca-certificates
  # the editor's window test runs under an X server of its own
  xvfb
  # the script machine (loaded privately by libkavo_native)
  libluajit-5.1-dev
  # the runtime player benchmark's peer (never linked into the product)
  librlottie-dev
  # the SVG import's pixel comparison and benchmark peer, and its icon corpus
  librsvg2-bin adwaita-icon-theme
  # image decoders of the render image; the toolkit's JPEG/WebP plug-ins
  libjpeg62-turbo-dev libwebp-dev qt6-image-formats-plugins
  # audio decoding and output
  libsndfile1-dev libsdl2-dev
  # the image and audio decode benchmarks' peers (never linked into the product)
  libjpeg-turbo-progs webp flac netpbm
)

missing=()
# npm fetches the layout engine's sources (below); a machine may already have
# it from its own Node installation, which conflicts with Debian's package.
if ! command -v npm >/dev/null 2>&1; then PACKAGES+=(npm); fi
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all ${#PACKAGES[@]} packages present"
else
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  echo "install-deps: installing ${missing[*]}"
  if ! $SUDO apt-get install -y --no-install-recommends "${missing[@]}"; then
    $SUDO apt-get update
    $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
  fi
fi

# The layout engine: Yoga's C++ sources as the npm package ships them (later
# versions ship no C++ core). The archive must match the pinned hash; the
# sources land in .cache/ of the repository, where native/CMakeLists.txt looks.
YOGA_VERSION=1.9.3
YOGA_INTEGRITY="sha512-DFN0q9IGk/MOkv5/YQurbjWaE2OAzWzM5nKnWFTiJoQEo/7OZ07wtOXuUbZlnSxbwqBhtGc4x2PD4KqBXoVvDg=="
repo_root=$(cd "$(dirname "$0")/.." && pwd)
yoga_dir="$repo_root/.cache/yoga-layout-$YOGA_VERSION"
if [ ! -f "$yoga_dir/.verified" ]; then
  fetch=$(mktemp -d)
  trap 'rm -rf "$fetch"' EXIT
  (cd "$fetch" && npm pack --silent "yoga-layout@$YOGA_VERSION" >/dev/null)
  archive="$fetch/yoga-layout-$YOGA_VERSION.tgz"
  actual="sha512-$(openssl dgst -sha512 -binary "$archive" | base64 -w0)"
  if [ "$actual" != "$YOGA_INTEGRITY" ]; then
    echo "install-deps: yoga-layout@$YOGA_VERSION does not match its pinned hash" >&2
    exit 1
  fi
  rm -rf "$yoga_dir"
  mkdir -p "$yoga_dir"
  tar -xzf "$archive" -C "$yoga_dir" --strip-components=1 package/sources/yoga package/package.json
  touch "$yoga_dir/.verified"
  echo "install-deps: yoga-layout@$YOGA_VERSION fetched"
fi

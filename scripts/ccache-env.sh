# Sourced by the build scripts. Keys ccache's cache relative to the repository
# root and leaves the build directory's path out of the hash, so that a clone
# in another folder (CI's) reuses what the work tree compiled.
if command -v ccache >/dev/null 2>&1; then
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
  export CCACHE_NOHASHDIR=1
  export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-20G}
fi

ccache_zero_stats() {
  if command -v ccache >/dev/null 2>&1; then ccache --zero-stats >/dev/null; fi
}

# Prints the hits and misses since the last ccache_zero_stats.
ccache_print_stats() {
  if command -v ccache >/dev/null 2>&1; then
    echo "ccache after the $1:"
    ccache --show-stats | grep -E 'Hits|Misses|Cache size|Uncacheable|Errors' || true
  fi
}

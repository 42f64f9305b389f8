# Sourced by ./test, ./run and bench/run: installs what a fresh Debian machine lacks.
qiv_packages=(cmake ninja-build g++ libgtest-dev libbenchmark-dev ccache mold qt6-base-dev libqt6opengl6-dev libgl-dev libcurl4-openssl-dev fonts-liberation2 fonts-dejavu-core
              libreoffice-writer-nogui poppler-utils python3-aiosmtpd openssl desktop-file-utils
              clang-format)

qiv_setup() {
  local missing=()
  local p
  for p in "${qiv_packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}" >&2
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
  fi
  export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
  # Checkouts in other folders (CI's fresh clone) still hit the same cache.
  export CCACHE_BASEDIR="$PWD"
  # The compiler's own dependency list names the headers, so a miss costs one compiler run and
  # not a run of the preprocessor besides.
  export CCACHE_DEPEND=true
  export CCACHE_NOHASHDIR=true
  # Precompiled headers are cacheable once their time macros and defines are trusted.
  export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
}

# Compiler runs at a time: one per core, as far as memory allows two GiB each (a sanitized unit
# takes up to 1.9 GiB with the garbage collector held off; scripts/libraries.cmake).
qiv_jobs() {
  local cores avail
  cores=$(nproc)
  avail=$(awk '/^MemAvailable:/ {print int($2 / 2097152)}' /proc/meminfo 2>/dev/null || echo 0)
  if [ "${avail:-0}" -lt 1 ]; then avail=1; fi
  if [ "$avail" -lt "$cores" ]; then echo "$avail"; else echo "$cores"; fi
}

# Sourced by ./test, ./run and bench/run: installs what a fresh Debian machine lacks.
qiv_packages=(cmake ninja-build g++ libgtest-dev libbenchmark-dev ccache mold qt6-base-dev libqt6opengl6-dev libgl-dev libcurl4-openssl-dev fonts-liberation2 fonts-dejavu-core
              libreoffice-writer-nogui poppler-utils python3-aiosmtpd openssl desktop-file-utils
              clang-format)

# A package counts as installed once it is unpacked and configured, also while its triggers wait
# for the end of another installation ("triggers-pending", "triggers-awaited").
qiv_installed() {
  case "$(dpkg-query -W -f='${db:Status-Status}' "$1" 2>/dev/null)" in
    installed | triggers-pending | triggers-awaited) return 0 ;;
    *) return 1 ;;
  esac
}

# Runs an apt-get command; while another program (an automatic update, a software centre) holds
# the package manager's lock, says so once and tries again, rather than stopping on the lock.
qiv_apt() {
  local out said="" tries=0
  while true; do
    if out=$("$@" 2>&1); then
      return 0
    fi
    if grep -qE 'Could not get lock|Unable to lock|Unable to acquire' <<<"$out" && [ "$tries" -lt 360 ]; then
      if [ -z "$said" ]; then
        echo "Another installation is using the package manager; waiting for it to finish..." >&2
        said=1
      fi
      tries=$((tries + 1))
      sleep 5
      continue
    fi
    echo "$out" >&2
    return 1
  done
}

qiv_setup() {
  local missing=()
  local p
  for p in "${qiv_packages[@]}"; do
    qiv_installed "$p" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}" >&2
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    qiv_apt $sudo apt-get update -qq
    qiv_apt $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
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

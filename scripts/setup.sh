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

# The package manager's locks: held while another program (an automatic update, a software
# centre) installs. QIV_APT_LOCKS names others, one a line (the tests of this script).
qiv_apt_locks=(/var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock /var/cache/apt/archives/lock)

# Whether one of the locks is held now. Read from the kernel's table of locks, which every user
# may read, whatever language apt-get speaks and whether or not the lock files may be opened.
# The table names a file by its file system's device and its inode. stat's device is not always
# that one (btrfs answers a subvolume's own number, 00:2f where the table says 00:28), so the
# device the mount table gives for the mount holding the file counts too. That pair is not
# always one file's either (btrfs subvolumes share the table's device and number their inodes
# each from the start): a line counts only once its process is seen holding the lock file open
# (qiv_holds_lock_file). QIV_PROC_LOCKS, QIV_MOUNTINFO and QIV_PROC name other tables and another
# /proc (the tests of this script).
qiv_apt_busy() {
  local lock dev ino path keys locks mounted holder
  local table=${QIV_PROC_LOCKS:-/proc/locks} mountinfo=${QIV_MOUNTINFO:-/proc/self/mountinfo}
  mapfile -t locks <<<"${QIV_APT_LOCKS:-$(printf '%s\n' "${qiv_apt_locks[@]}")}"
  for lock in "${locks[@]}"; do
    read -r dev ino < <(stat -L -c '%d %i' "$lock" 2>/dev/null) || continue
    # The table writes major:minor:inode, the device numbers in hexadecimal.
    printf -v keys '%02x:%02x:%d' $(((dev >> 8) & 0xfff)) $(((dev & 0xff) | ((dev >> 12) & 0xfff00))) "$ino"
    path=$(readlink -e -- "$lock") || continue
    # The mount holding the file: the longest mount point above it, the last one listed where
    # several stand on one point (the one on top). Mount points write a space as \040.
    mounted=$(awk -v path="$path" '
      function unescape(s,   out, i) {
        out = ""
        while ((i = index(s, "\\")) > 0) {
          out = out substr(s, 1, i - 1) sprintf("%c", (substr(s, i + 1, 1) * 64) + (substr(s, i + 2, 1) * 8) + substr(s, i + 3, 1))
          s = substr(s, i + 4)
        }
        return out s
      }
      {
        point = unescape($5)
        if (point == "/" || path == point || substr(path, 1, length(point) + 1) == point "/") {
          if (length(point) >= best) { best = length(point); device = $3 }
        }
      }
      END { if (device != "") print device }' "$mountinfo" 2>/dev/null)
    if [[ $mounted =~ ^([0-9]+):([0-9]+)$ ]]; then
      printf -v mounted '%02x:%02x:%d' "${BASH_REMATCH[1]}" "${BASH_REMATCH[2]}" "$ino"
      keys+=" $mounted"
    fi
    # The processes holding a lock of that device and inode. A line with "->" is a process
    # waiting for the lock, not holding it.
    while read -r holder; do
      qiv_holds_lock_file "$holder" "$path" && return 0
    done < <(awk -v keys="$keys" 'BEGIN { n = split(keys, k, " "); for (i = 1; i <= n; i++) want[k[i]] = 1 }
        $0 ~ /->/ { next } { for (i = 1; i <= NF; i++) if ($i in want) print $(i - 1) }' "$table")
  done
  return 1
}

# qiv_holds_lock_file PID PATH: whether process PID has the file PATH open. Its open files show
# to root and to their own user; another user's process (the package manager's, when the set-up
# runs as a user) hides them, and then only a package manager's own programs count as holding it.
qiv_holds_lock_file() {
  local proc=${QIV_PROC:-/proc} fd
  if [ -r "$proc/$1/fd" ] && [ -x "$proc/$1/fd" ]; then
    for fd in "$proc/$1/fd"/*; do
      [ "$(readlink -- "$fd" 2>/dev/null)" = "$2" ] && return 0
    done
    return 1
  fi
  case "$(cat -- "$proc/$1/comm" 2>/dev/null)" in
    apt | apt-get | aptitude | aptd | dpkg | unattended-upgr | packagekitd | synaptic | apt.systemd.dai) return 0 ;;
    *) return 1 ;;
  esac
}

# Waits while another program holds the package manager, saying so once per setup; fails when it
# is still held after QIV_APT_WAIT seconds (half an hour).
qiv_apt_wait() {
  local waited=0 step="${QIV_APT_POLL:-5}" limit="${QIV_APT_WAIT:-1800}"
  while qiv_apt_busy; do
    if [ -z "${qiv_apt_said:-}" ]; then
      echo "Another program is installing (an automatic update?); waiting for it to finish..." >&2
      qiv_apt_said=1
    fi
    if [ "$waited" -ge "$limit" ]; then
      echo "The package manager is still busy after ${limit} seconds: let the other installation finish, then start again." >&2
      return 1
    fi
    sleep "$step"
    waited=$((waited + step))
  done
}

# Runs an apt-get command with its output on the terminal, as it goes. Whether a failure came from
# another program holding the package manager is judged by its locks, not by apt-get's words,
# which are in the desktop's language: then it waits and runs the command again; any other
# failure stops here, apt-get having said why.
qiv_apt() {
  while true; do
    qiv_apt_wait || return 1
    if "$@" >&2; then
      return 0
    fi
    if ! qiv_apt_busy; then
      echo "The installation failed (\"$*\"): the messages above say why." >&2
      return 1
    fi
  done
}

qiv_setup() {
  local missing=() p
  qiv_apt_said=""
  for p in "${qiv_packages[@]}"; do
    qiv_installed "$p" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    local sudo=""
    if [ "$(id -u)" -ne 0 ]; then
      if ! command -v sudo >/dev/null 2>&1; then
        echo "These packages are missing: ${missing[*]}." >&2
        echo "Installing them needs root, and sudo is not installed: as root, run" >&2
        echo "  apt-get update && apt-get install ${missing[*]}" >&2
        echo "then start again." >&2
        return 1
      fi
      sudo="sudo"
    fi
    echo "Installing: ${missing[*]}" >&2
    # apt-get waits for the package manager's own lock itself, the time our wait would give.
    local wait="-oDPkg::Lock::Timeout=${QIV_APT_WAIT:-1800}"
    qiv_apt $sudo apt-get "$wait" update || return 1
    qiv_apt $sudo env DEBIAN_FRONTEND=noninteractive apt-get "$wait" install -y "${missing[@]}" || return 1
    # apt-get may end well without installing all (a package held back or not found in a list
    # it could not fetch): the build would then fail later on a missing header.
    local still=()
    for p in "${missing[@]}"; do
      qiv_installed "$p" || still+=("$p")
    done
    if [ ${#still[@]} -gt 0 ]; then
      echo "Still not installed after apt-get: ${still[*]}; install them, then start again." >&2
      return 1
    fi
  fi
  # The compiler cache's folder, named so that ./test can leave it out of the home it compares.
  # How the build uses the cache goes with each compiler run (scripts/compiler_cache.cmake), so
  # that a build started by hand uses it the same way.
  export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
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

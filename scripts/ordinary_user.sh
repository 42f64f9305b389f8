# Sourced by ./test under CI when it runs as root: the suites that touch files run again as an
# ordinary user, whom no permission check lets through as it lets root. The user is an account
# made for this run alone (a name no other run takes) and removed by it, whatever way the run
# ends (Ctrl-C included); it works on a copy of the clone it owns, as a developer owns theirs,
# in a folder of this run's under /tmp: the clone itself may lie where others cannot enter
# (root's home), and no folder of it is opened up.

# The suites that touch files: the platform layers, the tables (data.first_start among them), the
# toolkit (the installer, set-up dialog and uninstaller) and the first start: the program's own
# start (app.Start), its one-copy guard (app.SingleInstance) and the notes program started on a
# fresh machine (notes.NotesApplication).
qiv_ordinary_user_suites='^(platform|data|tools)\.|^app\.(Start|SingleInstance)$|^notes\.NotesApplication$'

# qiv_ordinary_user_suites_of BUILD [CTEST ARGUMENTS]: of the suites the arguments choose in
# BUILD (all without a -R), those that touch files, as a pattern of their exact names; nothing
# when none is chosen. The arguments keep choosing in the second pass as in the first.
qiv_ordinary_user_suites_of() {
  local build=$1
  shift
  ctest --test-dir "$build" -N "$@" 2>/dev/null | sed -n 's/^ *Test *#[0-9]*: //p' | grep -E "$qiv_ordinary_user_suites" |
    sed 's/[.[\*^$()+?{}|]/\\&/g' | paste -sd '|' | sed 's/^\(..*\)$/^(\1)$/'
}

# qiv_ordinary_user_pass SOURCE JOBS SUITES [CTEST ARGUMENTS]: builds the copy (every compile a
# hit of the compiler cache that the first build filled: only the links cost) and runs SUITES (a
# pattern of qiv_ordinary_user_suites_of) with the arguments of the first pass. It ends with 130,
# 143 or 129 when it was interrupted. Each step is checked by hand: ./test calls this in a test,
# where bash ignores set -e, so a failed step would otherwise run the next.
qiv_ordinary_user_pass() (
  set -uo pipefail
  local source=$1 jobs=$2 suites=$3
  shift 3
  local name top runner="" status=0 made_user=""
  name="qivci$(od -An -N4 -tx1 /dev/urandom | tr -d ' \n')"
  getent passwd "$name" >/dev/null && { echo "An account $name exists already: start again." >&2; exit 1; }
  top=$(mktemp -d /tmp/qivci.XXXXXX) || exit 1
  # The run's own: the tests started as the user (their process group), the account, the folder.
  cleanup() {
    trap - EXIT INT TERM HUP
    # Each step runs whatever the one before it met.
    set +e
    if [ -n "$runner" ] && kill -0 "$runner" 2>/dev/null; then
      kill -TERM -- "-$runner" 2>/dev/null
      sleep 2
      kill -KILL -- "-$runner" 2>/dev/null
      wait "$runner" 2>/dev/null
    fi
    # Set before useradd runs, so that an interrupt between the two still removes the account;
    # the name was free before, so an account of that name is this run's.
    if [ -n "$made_user" ] && getent passwd "$name" >/dev/null; then
      # Whatever the account still runs (a process that left the tests' group) is this run's too,
      # and userdel refuses an account that runs anything.
      local pids
      pids=$(ps -o pid= -u "$name" 2>/dev/null)
      # shellcheck disable=SC2086
      [ -z "$pids" ] || kill -KILL $pids 2>/dev/null
      sleep 0.2
      userdel "$name" >/dev/null 2>&1 || userdel -f "$name" >/dev/null 2>&1 ||
        echo "The account $name could not be removed: remove it with userdel $name." >&2
      getent group "$name" >/dev/null && groupdel "$name" >/dev/null 2>&1
    fi
    rm -rf -- "$top"
  }
  fail() {
    echo "$1" >&2
    exit 1
  }
  trap cleanup EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
  trap 'exit 129' HUP

  made_user=1
  useradd --system --user-group --no-create-home --home-dir "$top/home" --shell /usr/sbin/nologin "$name" ||
    fail "No throwaway account could be made for the ordinary user's run."
  # The user passes through $top to its own folders and sees no other name in it; the folders
  # below are the user's alone, as the clone's owner keeps their home.
  { chmod 0711 "$top" && mkdir -m 0700 "$top/clone" "$top/home" "$top/tmp"; } || fail "The folders of $top could not be made."
  # What the clone holds of the project: its tracked files and new ones not ignored, never a file
  # it keeps out of the repository (a build, a secret).
  (cd "$source" && git ls-files -z --cached --others --exclude-standard | tar --null --ignore-failed-read -T - -cf -) |
    tar -xf - -C "$top/clone" || fail "The clone could not be copied to $top/clone."
  echo "Building a copy of the clone for the ordinary user $name in $top/clone..."
  (
    cd "$top/clone" || exit 1
    cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DQIV_SANITIZE=ON \
      -DQIV_WERROR=ON -DQIV_HEADERS_ALONE=OFF -DQIV_BUILD_BENCH=OFF >/dev/null || exit 1
    cmake --build build/test -j "$jobs" >"$top/build.log" 2>&1 || {
      tail -50 "$top/build.log" >&2
      exit 1
    }
  ) || fail "The copy of the clone in $top/clone did not build: the ordinary user's run did not take place."
  chown -R "$name:$name" "$top/clone" "$top/home" "$top/tmp" || fail "The copy could not be given to $name."
  echo "Running the suites that touch files as the ordinary user $name..."
  setsid runuser -u "$name" -- env -i PATH="$PATH" LANG="${LANG:-C.UTF-8}" HOME="$top/home" TMPDIR="$top/tmp" \
    QT_QPA_PLATFORM=offscreen ctest --test-dir "$top/clone/build/test" \
    -j "$(nproc)" --output-on-failure --timeout 900 --no-tests=error "$@" -R "$suites" &
  runner=$!
  wait "$runner" || status=$?
  runner=""
  # A report the arguments asked for (ctest's --output-junit, written in the copy's build folder)
  # goes where QIV_USER_REPORT says before the copy is removed.
  if [ -n "${QIV_USER_REPORT:-}" ] && [ -f "$top/clone/build/test/user.xml" ]; then
    cp -- "$top/clone/build/test/user.xml" "$QIV_USER_REPORT"
  fi
  exit "$status"
)

#!/usr/bin/env bash
# The package installation of scripts/setup.sh against a package manager of the test's own: an
# apt-get, dpkg-query, sudo and sleep on PATH, no real package manager and no network. The fake
# apt-get speaks German, as on a German desktop, and answers each call as the case's list says:
#   busy    another program holds the package manager: a process of the test takes the case's
#           lock file (QIV_APT_LOCKS) and keeps it until the set-up next sleeps, and apt-get says
#           the lock is held
#   stuck   the same, but the lock is never given back
#   ok      the command works (an installation marks its packages installed)
#   fail    the command fails for another reason (a package not found)
#   silent  the command ends well but installs nothing
# Each case says how the set-up must end, how many times it says that it waits, a text its output
# must hold (apt-get's own words, or the set-up's) and how many times it runs apt-get.
# Run: bash tests/scripts/setup_test.sh <checkout> <scratch folder>
set -u
source_dir=$1
work=$2
real_sleep=$(command -v sleep)

#        name                        answers              ends  waits  text                          calls
cases=(
  "busy_twice_then_free        |busy busy ok ok       |0    |1     |Entpacken von cmake           |4"
  "waits_then_stops_on_failure |busy ok busy fail     |1    |1     |kann nicht gefunden werden    |4"
  "fails_in_another_language   |ok fail               |1    |0     |kann nicht gefunden werden    |2"
  "ends_well_installing_nothing|ok silent             |1    |0     |Still not installed           |2"
  "never_free                  |stuck                 |1    |1     |still busy                    |1"
  "everything_installed        |-                     |0    |0     |-                             |0"
)

fake=$work/fake
make_fakes() {
  mkdir -p "$fake/bin"
  cat >"$fake/bin/apt-get" <<'EOF'
#!/usr/bin/env bash
calls=$(wc -l <"$FAKE/calls")
echo "$*" >>"$FAKE/calls"
answer=$(sed -n "$((calls + 1))p" "$FAKE/answers")
busy() {
  echo "E: Sperre $FAKE/lock konnte nicht erlangt werden. Sie wird von Prozess 4242 (unattended-upgr) gehalten." >&2
  echo "N: Stellen Sie sicher, dass Ihr System nicht durch ein anderes Programm belegt wird." >&2
  exit 100
}
# Called while the lock is held, apt-get cannot but refuse, whatever the case says.
flock -n "$FAKE/lock" true || busy
case "$answer" in
  busy | stuck)
    rm -f "$FAKE/release"
    until=release
    [ "$answer" = stuck ] && until=end
    flock "$FAKE/lock" bash -c "until [ -e '$FAKE/$until' ]; do '$REAL_SLEEP' 0.02; done" </dev/null >/dev/null 2>&1 &
    echo $! >>"$FAKE/holders"
    while flock -n "$FAKE/lock" true; do "$REAL_SLEEP" 0.01; done
    busy
    ;;
  ok)
    if [ "$1" = update ]; then
      echo "OK:1 http://deb.debian.org/debian bookworm InRelease"
      echo "Paketlisten werden gelesen… Fertig"
    else
      for p in "${@:2}"; do
        case "$p" in -*) ;; *)
          echo "Entpacken von $p ..."
          echo "$p" >>"$FAKE/installed"
          ;;
        esac
      done
    fi
    ;;
  fail)
    echo "E: Paket qt6-base-dev kann nicht gefunden werden." >&2
    exit 100
    ;;
  silent) ;;
  *)
    echo "E: unerwarteter Aufruf: $*" >&2
    exit 100
    ;;
esac
EOF
  cat >"$fake/bin/dpkg-query" <<'EOF'
#!/usr/bin/env bash
package=${!#}
if grep -qx -- "$package" "$FAKE/installed"; then echo installed; exit 0; fi
echo "dpkg-query: Kein Paket gefunden, das auf $package passt" >&2
exit 1
EOF
  cat >"$fake/bin/sudo" <<'EOF'
#!/usr/bin/env bash
exec "$@"
EOF
  # The other program ends while the set-up sleeps.
  cat >"$fake/bin/sleep" <<'EOF'
#!/usr/bin/env bash
touch "$FAKE/release"
exec "$REAL_SLEEP" 0.01
EOF
  chmod +x "$fake/bin/"*
}

failures=()
rm -rf "$work"
make_fakes
for case in "${cases[@]}"; do
  IFS='|' read -r name answers ends waits text calls <<<"$case"
  name=${name// /}
  read -r -a answers <<<"$answers"
  ends=${ends// /}
  waits=${waits// /}
  text=$(echo "$text" | sed 's/ *$//')
  calls=${calls// /}
  rm -f "$fake"/{calls,answers,installed,release,end,holders,lock}
  touch "$fake"/{calls,answers,installed,lock,holders}
  if [ "${answers[0]}" = - ]; then
    (cd "$source_dir" && bash -c 'source scripts/setup.sh && printf "%s\n" "${qiv_packages[@]}"') >"$fake/installed"
  else
    printf '%s\n' "${answers[@]}" >"$fake/answers"
  fi
  output=$(cd "$source_dir" && env PATH="$fake/bin:$PATH" FAKE="$fake" REAL_SLEEP="$real_sleep" QIV_APT_LOCKS="$fake/lock" \
    QIV_APT_POLL=1 QIV_APT_WAIT=20 bash -c 'source scripts/setup.sh && qiv_setup' 2>&1)
  status=$?
  touch "$fake/end" "$fake/release"
  while read -r holder; do
    kill "$holder" 2>/dev/null
  done <"$fake/holders"

  fault=""
  if [ "$ends" = 0 ] && [ "$status" -ne 0 ]; then fault+=" failed (status $status), expected to succeed;"; fi
  if [ "$ends" = 1 ] && [ "$status" -eq 0 ]; then fault+=" succeeded, expected to fail;"; fi
  said=$(grep -c "waiting" <<<"$output")
  if [ "$said" -ne "$waits" ]; then fault+=" said it waits $said times, expected $waits;"; fi
  if [ "$text" != - ] && ! grep -qF -- "$text" <<<"$output"; then fault+=" did not show \"$text\";"; fi
  ran=$(wc -l <"$fake/calls")
  if [ "$ran" -ne "$calls" ]; then fault+=" ran apt-get $ran times, expected $calls;"; fi
  if [ -n "$fault" ]; then
    failures+=("$name:$fault"$'\n'"--- its output:"$'\n'"$output"$'\n'"--- apt-get calls:"$'\n'"$(cat "$fake/calls")")
  fi
done
rm -rf "$work"

if [ ${#failures[@]} -gt 0 ]; then
  printf '%s\n\n' "${failures[@]}" >&2
  exit 1
fi
echo "scripts/setup.sh: ${#cases[@]} cases as expected"

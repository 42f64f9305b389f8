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
# must hold (apt-get's own words, or the set-up's) and how many times it runs apt-get. A case
# named "*_without_sudo" runs as a user (a fake id) on a machine without sudo.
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
  "a_user_without_sudo         |ok ok                 |1    |0     |Installing them needs root    |0"
)

fake=$work/fake
make_fakes() {
  mkdir -p "$fake/bin"
  cat >"$fake/bin/apt-get" <<'EOF'
#!/usr/bin/env bash
calls=$(wc -l <"$FAKE/calls")
echo "$*" >>"$FAKE/calls"
answer=$(sed -n "$((calls + 1))p" "$FAKE/answers")
# The command is the first word that is not an option (-oName=value comes before it).
words=()
for word; do
  case "$word" in -*) ;; *) words+=("$word") ;; esac
done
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
    if [ "${words[0]}" = update ]; then
      echo "OK:1 http://deb.debian.org/debian bookworm InRelease"
      echo "Paketlisten werden gelesen… Fertig"
    else
      for p in "${words[@]:1}"; do
        echo "Entpacken von $p ..."
        echo "$p" >>"$FAKE/installed"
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
  # A user's machine without sudo: a PATH of the fakes and the few commands the set-up runs.
  mkdir -p "$fake/nosudo"
  cp "$fake/bin/apt-get" "$fake/bin/dpkg-query" "$fake/nosudo/"
  printf '#!%s\necho 1000\n' "$BASH" >"$fake/nosudo/id"
  local tool
  for tool in awk bash cat env grep readlink sed stat wc; do
    ln -s "$(command -v "$tool")" "$fake/nosudo/$tool"
  done
  # The other program ends while the set-up sleeps.
  cat >"$fake/bin/sleep" <<'EOF'
#!/usr/bin/env bash
touch "$FAKE/release"
exec "$REAL_SLEEP" 0.01
EOF
  chmod +x "$fake/bin/"* "$fake/nosudo/id"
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
  path="$fake/bin:$PATH"
  [[ $name == *_without_sudo ]] && path="$fake/nosudo"
  output=$(cd "$source_dir" && env PATH="$path" FAKE="$fake" REAL_SLEEP="$real_sleep" QIV_APT_LOCKS="$fake/lock" \
    QIV_APT_POLL=1 QIV_APT_WAIT=20 "$BASH" -c 'source scripts/setup.sh && qiv_setup' 2>&1)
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

# Which lock the kernel's table shows as held, over tables of the test's own (QIV_PROC_LOCKS,
# QIV_MOUNTINFO) and a /proc of its own (QIV_PROC): the lock file lies in a folder "a b" mounted
# on its own, as a btrfs volume, an overlay or a tmpfs may be, whose device in the mount table
# (0:40, 00:28 in the lock table) is not the one stat answers; the root's mount is 0:1. Each case
# gives the lock table's line, with DEV standing for stat's device, INO for the lock file's inode;
# what the holding process 4242 has open (the lock file, another file of the same inode number as
# another btrfs subvolume's would be, or "-": its open files hidden, its command's name given);
# and whether the set-up must see the package manager as busy. A second mount over "a b" listed
# later (0:41) stands on top of the first where the case says so.
#        name                         on top  lock table                                            holder's files  busy
busy_cases=(
  "stat_device_ext4_xfs_tmpfs       |no    |1: POSIX  ADVISORY  WRITE 4242 DEV:INO 0 EOF            |lock           |yes"
  "mount_device_btrfs_overlay       |no    |1: POSIX  ADVISORY  WRITE 4242 00:28:INO 0 EOF          |lock           |yes"
  "flock_of_the_mount_device        |no    |2: FLOCK  ADVISORY  WRITE 4242 00:28:INO 0 EOF          |lock           |yes"
  "only_a_waiter                    |no    |1: -> POSIX  ADVISORY  WRITE 4243 00:28:INO 0 EOF       |lock           |no"
  "another_file_on_the_mount        |no    |1: POSIX  ADVISORY  WRITE 4242 00:28:999999999 0 EOF    |lock           |no"
  "the_same_inode_on_the_root_mount |no    |1: POSIX  ADVISORY  WRITE 4242 00:01:INO 0 EOF          |lock           |no"
  "the_mount_on_top_counts          |yes   |1: POSIX  ADVISORY  WRITE 4242 00:29:INO 0 EOF          |lock           |yes"
  "not_the_mount_underneath         |yes   |1: POSIX  ADVISORY  WRITE 4242 00:28:INO 0 EOF          |lock           |no"
  "another_subvolume_same_inode     |no    |1: POSIX  ADVISORY  WRITE 4242 00:28:INO 0 EOF          |other          |no"
  "hidden_files_of_apt_get          |no    |1: POSIX  ADVISORY  WRITE 4242 00:28:INO 0 EOF          |-apt-get       |yes"
  "hidden_files_of_another_program  |no    |1: POSIX  ADVISORY  WRITE 4242 00:28:INO 0 EOF          |-backup-tool   |no"
  "nothing_held                     |no    |-                                                       |lock           |no"
)
tables=$work/tables
mkdir -p "$tables/a b"
lock="$tables/a b/lock"
touch "$lock" "$tables/other"
read -r dev ino < <(stat -L -c '%d %i' "$lock")
printf -v stat_key '%02x:%02x' $(((dev >> 8) & 0xfff)) $(((dev & 0xff) | ((dev >> 12) & 0xfff00)))
mount_point=$(readlink -e "$tables/a b" | sed 's/ /\\040/g')
for case in "${busy_cases[@]}"; do
  IFS='|' read -r name on_top line files busy <<<"$case"
  name=${name// /}
  on_top=${on_top// /}
  line=$(echo "$line" | sed 's/ *$//')
  files=${files// /}
  busy=${busy// /}
  {
    echo "1 0 0:1 / / rw,relatime shared:1 - ext4 /dev/vda rw"
    echo "90 1 0:40 /@home $mount_point rw,relatime shared:40 - btrfs /dev/loop0 rw,subvol=/@home"
    [ "$on_top" = yes ] && echo "91 90 0:41 / $mount_point rw,relatime shared:41 - tmpfs tmpfs rw"
  } >"$tables/mountinfo"
  if [ "$line" = - ]; then
    : >"$tables/locks"
  else
    echo "${line//DEV/$stat_key}" | sed "s/INO/$ino/" >"$tables/locks"
  fi
  rm -rf "$tables/proc"
  mkdir -p "$tables/proc/4242" "$tables/proc/4243/fd"
  ln -s "$(readlink -e "$lock")" "$tables/proc/4243/fd/3"
  case "$files" in
    lock) mkdir "$tables/proc/4242/fd" && ln -s "$(readlink -e "$lock")" "$tables/proc/4242/fd/3" ;;
    other) mkdir "$tables/proc/4242/fd" && ln -s "$(readlink -e "$tables/other")" "$tables/proc/4242/fd/3" ;;
    -*) echo "${files#-}" >"$tables/proc/4242/comm" ;;
  esac
  (cd "$source_dir" && QIV_APT_LOCKS="$lock" QIV_PROC_LOCKS="$tables/locks" QIV_MOUNTINFO="$tables/mountinfo" \
    QIV_PROC="$tables/proc" bash -c 'source scripts/setup.sh && qiv_apt_busy')
  status=$?
  seen=no
  [ "$status" -eq 0 ] && seen=yes
  if [ "$seen" != "$busy" ]; then
    failures+=("$name: busy $seen, expected $busy"$'\n'"--- lock table:"$'\n'"$(cat "$tables/locks")"$'\n'"--- mount table:"$'\n'"$(cat "$tables/mountinfo")")
  fi
done
rm -rf "$work"

if [ ${#failures[@]} -gt 0 ]; then
  printf '%s\n\n' "${failures[@]}" >&2
  exit 1
fi
echo "scripts/setup.sh: ${#cases[@]} installations and ${#busy_cases[@]} lock tables as expected"

#!/usr/bin/env bash
# ./test itself, copied with scripts/*.sh into a small tree of the test's own, against stand-ins
# on PATH: a cmake whose configuration or build fails where the case says, a dpkg-query and
# apt-get of a machine with everything (or nothing) installed, and a ctest that writes the logs
# and reports a run of suites would (a suite that skipped cases, a suite skipped whole, a failed
# suite) or starts suites that each make a folder in TMPDIR, as the tests' TempFolder does, and
# then run until they are ended. The machine's /tmp is a folder of the test's own (TMPDIR).
# Each case says how ./test must end: its status, and its last line's beginning and a text in it.
# An interrupted case sends the signal once the suites have made their folders: Ctrl-C (SIGINT to
# the terminal's process group, which ./test heads here) or a SIGTERM to ./test alone (a CI job
# cancelled); then nothing may be left in /tmp and no suite may run on.
# Run: bash tests/scripts/test_run_test.sh <checkout> <scratch folder>
set -u
source_dir=$1
work=$2

#        name                 set-up  configure build  suites  signal        ends  last line starts   and holds
cases=(
  "everything_passed        |ok      |ok       |ok     |passed  |-           |0    |Everything passed:|Everything passed: 2 suites."
  "setup_fails              |fail    |ok       |ok     |passed  |-           |1    |FAILED: the set-up|its messages above say why"
  "configure_fails          |ok      |fail     |ok     |passed  |-           |1    |FAILED: the configuration|CMake's messages above say why"
  "build_fails              |ok      |ok       |fail   |passed  |-           |1    |FAILED: the build|the compiler's messages"
  "skipped_cases_named      |ok      |ok       |ok     |skips   |-           |0    |Everything passed:|; skipped: platform.gui.KelPrintingDevice (1 case: \"no print service with a printer here\"), data.DataMaster (2 cases: \"as root every check passes & <nothing> is refused\"; no reason given), scripts.clone_paths (the whole suite: \"ccache is not installed: no cache to compare\")."
  "failed_and_skipped       |ok      |ok       |ok     |failed  |-           |8    |FAILED: the suites: data.FamilyBackup|; skipped: platform.gui.KelPrintingDevice (1 case: \"no print service with a printer here\")."
  "ctrl_c_in_the_suites     |ok      |ok       |ok     |running |INT-group   |130  |-                 |-"
  "sigterm_to_test_alone    |ok      |ok       |ok     |running |TERM-alone  |143  |-                 |-"
  "sighup_in_the_suites     |ok      |ok       |ok     |running |HUP-group   |129  |-                 |-"
)

fake=$work/fake
tree=$work/tree
make_fakes() {
  mkdir -p "$fake/bin" "$fake/empty"
  cat >"$fake/bin/cmake" <<'EOF'
#!/bin/sh
if [ "$1" = --build ]; then
  [ "$FAKE_BUILD" = ok ] && exit 0
  echo "data/kelserver.cpp:12:3: error: 'nothing' was not declared in this scope" >&2
  exit 1
fi
if [ "$FAKE_CONFIGURE" = fail ]; then
  echo "CMake Error at CMakeLists.txt:3 (project): No CMAKE_CXX_COMPILER could be found." >&2
  exit 1
fi
mkdir -p build/test
EOF
  cat >"$fake/bin/dpkg-query" <<'EOF'
#!/bin/sh
[ "$FAKE_SETUP" = ok ] && { echo installed; exit 0; }
exit 1
EOF
  # Run as a user, the set-up installs through sudo.
  printf '#!/bin/sh\nexec "$@"\n' >"$fake/bin/sudo"
  cat >"$fake/bin/apt-get" <<'EOF'
#!/bin/sh
echo "E: Unable to locate package qt6-base-dev" >&2
exit 100
EOF
  cat >"$fake/bin/ctest" <<'EOF'
#!/bin/sh
log=/dev/null junit=/dev/null
while [ $# -gt 0 ]; do
  case "$1" in
    --output-log) log=$2; shift ;;
    --output-junit) junit=$2; shift ;;
  esac
  shift
done
passed() {
  cat <<'END'
	<testcase name="platform.gui.KelPrintingDevice" classname="platform.gui.KelPrintingDevice" time="0.2" status="run">
		<system-out>[==========] Running 2 tests from 1 test suite.
[ RUN      ] KelPrintingDevice.PrintsToTheDefaultPrinter
../../tests/platform/gui/kelprintingdevice_test.cpp:99: Skipped
no print service with a printer here
[  SKIPPED ] KelPrintingDevice.PrintsToTheDefaultPrinter (0 ms)
[ RUN      ] KelPrintingDevice.Opens
[       OK ] KelPrintingDevice.Opens (1 ms)
[  PASSED  ] 1 test.
[  SKIPPED ] 1 test, listed below:
[  SKIPPED ] KelPrintingDevice.PrintsToTheDefaultPrinter
</system-out>
	</testcase>
END
}
case "$FAKE_SUITES" in
  passed)
    printf '%s\n' "100% tests passed, 0 tests failed out of 2" "" "Total Test time (real) =   0.36 sec" >"$log"
    cat "$log"
    printf '%s\n' '<testsuite>' '	<testcase name="core.Plain" status="run">' \
      '		<system-out>[  PASSED  ] 1 test.' '</system-out>' '	</testcase>' '</testsuite>' >"$junit"
    ;;
  skips)
    printf '%s\n' "100% tests passed, 0 tests failed out of 4" "" "The following tests did not run:" \
      "	  4 - scripts.clone_paths (Skipped)" >"$log"
    cat "$log"
    {
      echo '<testsuite>'
      passed
      cat <<'END'
	<testcase name="data.DataMaster" classname="data.DataMaster" time="0.1" status="run">
		<system-out>[ RUN      ] DataMaster.RefusesAnUnreadableTable
../../tests/data/datamaster_test.cpp:343: Skipped
as root every check passes &amp; &lt;nothing&gt; is
refused
[  SKIPPED ] DataMaster.RefusesAnUnreadableTable (0 ms)
[ RUN      ] DataMaster.RefusesAFolder
../../tests/data/datamaster_test.cpp:444: Skipped

[  SKIPPED ] DataMaster.RefusesAFolder (0 ms)
[  SKIPPED ] 2 tests, listed below:
[  SKIPPED ] DataMaster.RefusesAnUnreadableTable
[  SKIPPED ] DataMaster.RefusesAFolder
</system-out>
	</testcase>
	<testcase name="core.Plain" classname="core.Plain" time="0.1" status="run">
		<system-out>[  PASSED  ] 1 test.
</system-out>
	</testcase>
	<testcase name="scripts.clone_paths" classname="scripts.clone_paths" time="0.1" status="notrun">
		<skipped message="SKIP_RETURN_CODE=77"/>
		<system-out>ccache is not installed: no cache to compare
</system-out>
	</testcase>
</testsuite>
END
    } >"$junit"
    ;;
  failed)
    printf '%s\n' "50% tests passed, 1 tests failed out of 2" "" "The following tests FAILED:" \
      "	  2 - data.FamilyBackup (Failed)" "Errors while running CTest" >"$log"
    cat "$log"
    {
      echo '<testsuite>'
      passed
      printf '%s\n' '	<testcase name="data.FamilyBackup" status="fail">' '		<failure message=""/>' \
        '		<system-out>[  FAILED  ] FamilyBackup.Restores (3 ms)' '</system-out>' '	</testcase>' '</testsuite>'
    } >"$junit"
    exit 8
    ;;
  running)
    # Suites side by side, each with a folder of its own in TMPDIR, as TempFolder makes them.
    for suite in 1 2 3; do
      sh -c 'folder=$(mktemp -d "${TMPDIR:-/tmp}/qivtest.XXXXXX") || exit 1
        touch "$folder/NOTEKEEP.DBF"
        echo "$$" >>"$FAKE/suites"
        exec sleep 300' &
    done
    while [ "$(wc -l <"$FAKE/suites")" -lt 3 ]; do sleep 0.01; done
    touch "$FAKE/started"
    wait
    ;;
esac
EOF
  chmod +x "$fake/bin/"*
}

failures=()
rm -rf "$work"
make_fakes
for case in "${cases[@]}"; do
  IFS='|' read -r name setup configure build suites signal ends starts holds <<<"$case"
  name=${name// /}
  setup=${setup// /}
  configure=${configure// /}
  build=${build// /}
  suites=${suites// /}
  signal=${signal// /}
  ends=${ends// /}
  starts=$(echo "$starts" | sed 's/ *$//')
  holds=$(echo "$holds" | sed 's/ *$//')
  rm -rf "$tree" "$work/tmp" "$fake/suites" "$fake/started" "$work/output"
  mkdir -p "$tree/scripts" "$work/tmp"
  touch "$fake/suites"
  cp "$source_dir/test" "$tree/"
  cp "$source_dir"/scripts/*.sh "$tree/scripts/"
  # ./test heads a process group of its own, as a command started at a terminal does, and takes
  # SIGINT as such a command does (a job without job control would ignore it).
  set -m
  env -u CI PATH="$fake/bin:$PATH" TMPDIR="$work/tmp" FAKE="$fake" FAKE_SETUP="$setup" FAKE_CONFIGURE="$configure" \
    FAKE_BUILD="$build" FAKE_SUITES="$suites" QIV_APT_LOCKS="$fake/empty/lock" bash "$tree/test" \
    >"$work/output" 2>&1 </dev/null &
  runner=$!
  set +m
  fault=""
  if [ "$signal" != - ]; then
    for _ in $(seq 1000); do
      [ -e "$fake/started" ] || ! kill -0 "$runner" 2>/dev/null && break
      sleep 0.01
    done
    if [ -e "$fake/started" ]; then
      case "$signal" in
        *-group) kill "-${signal%-group}" -- "-$runner" ;;
        *-alone) kill "-${signal%-alone}" "$runner" ;;
      esac
    else
      fault+=" the suites never started;"
    fi
  fi
  # A run that does not end within a minute is ended here and counts as a failure.
  for _ in $(seq 600); do
    kill -0 "$runner" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$runner" 2>/dev/null; then
    fault+=" did not end;"
    kill -KILL -- "-$runner" 2>/dev/null
  fi
  wait "$runner"
  status=$?
  output=$(cat "$work/output")
  last=$(tail -1 <<<"$output")

  if [ "$status" -ne "$ends" ]; then fault+=" ended with $status, expected $ends;"; fi
  if [ "$starts" != - ] && [[ $last != "$starts"* ]]; then fault+=" its last line does not start with \"$starts\";"; fi
  if [ "$holds" != - ] && [[ $last != *"$holds"* ]]; then fault+=" its last line does not hold \"$holds\";"; fi
  if [ "$signal" != - ] && grep -q "FAILED" <<<"$output"; then fault+=" the interrupt was reported as a failure;"; fi
  left=$(cd "$work/tmp" && find . -mindepth 1 | sort)
  if [ -n "$left" ]; then fault+=" left in /tmp: $(echo $left);"; fi
  while read -r pid; do
    if kill -0 "$pid" 2>/dev/null; then
      fault+=" a suite ($pid) ran on after the run ended;"
      kill -KILL "$pid" 2>/dev/null
    fi
  done <"$fake/suites"
  if [ -n "$fault" ]; then
    failures+=("$name:$fault"$'\n'"--- its output:"$'\n'"$output")
  fi
done
rm -rf "$work"

if [ ${#failures[@]} -gt 0 ]; then
  printf '%s\n\n' "${failures[@]}" >&2
  exit 1
fi
echo "./test: ${#cases[@]} runs ended as expected"

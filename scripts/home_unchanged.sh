# Sourced by ./test under CI: whether a run of the suites left the user's own files as they were.
# Every test works in folders of its own (tests/support/suite_home.h); a test that reaches the
# user's (Qt's file-dialog history in ~/.config/QtProject.conf, an installation under
# ~/.local/share, a note exported to ~/Documents) shows here. Only under CI: on a desktop other
# programs write there meanwhile.

# qiv_home_state [FOLDER...]: what the whole home holds, each entry with its kind, size, mode and
# time of change, less the FOLDERs set aside: the build's own (the compiler cache, the checkout
# when it lies in the home), which the run writes by design.
qiv_home_state() {
  local home=${HOME:?} aside=() folder
  for folder in "$@"; do
    folder=$(readlink -m -- "$folder")
    case "$folder" in
      "$home"/*) aside+=(-path "$folder" -prune -o) ;;
    esac
  done
  find "$home" -mindepth 1 "${aside[@]}" -printf '%p %y %s %m %T@\n' 2>/dev/null | LC_ALL=C sort
  return 0
}

# qiv_home_unchanged BEFORE [FOLDER...]: fails, naming each difference, when the home no longer
# holds what BEFORE (qiv_home_state's earlier answer with the same FOLDERs) says.
qiv_home_unchanged() {
  local before=$1 changes
  shift
  # A state of no entries is no line, not one empty line.
  changes=$(diff <(printf '%s\n' "$before" | sed '/^$/d') <(qiv_home_state "$@") | grep '^[<>]')
  if [ -n "$changes" ]; then
    echo "The tests changed the user's own files under $HOME (< before, > after):" >&2
    echo "$changes" >&2
    return 1
  fi
  echo "The user's own files under $HOME are as they were before the tests${1:+ (set aside: $*)}."
}

# Sourced by ./test under CI: whether a run of the suites left the user's own files as they were.
# Every test works in folders of its own (tests/support/suite_home.h); a test that reaches the
# user's (Qt's file-dialog history in ~/.config/QtProject.conf, an installation under
# ~/.local/share) shows here. Only under CI: on a desktop other programs write there meanwhile.

# What the user's folders hold: each entry of HOME (its dot files first of all) and everything
# below ~/.config and ~/.local/share, with its kind, size, mode and time of change.
qiv_home_state() {
  local home=${HOME:?} sub
  find "$home" -mindepth 1 -maxdepth 1 -printf '%p %y %s %m %T@\n' 2>/dev/null | LC_ALL=C sort
  for sub in .config .local/share; do
    [ -d "$home/$sub" ] && find "$home/$sub" -mindepth 1 -printf '%p %y %s %m %T@\n' 2>/dev/null | LC_ALL=C sort
  done
  return 0
}

# qiv_home_unchanged BEFORE: fails, naming each difference, when the folders no longer hold
# what BEFORE (qiv_home_state's earlier answer) says.
qiv_home_unchanged() {
  local changes
  # A state of no entries is no line, not one empty line.
  changes=$(diff <(printf '%s\n' "$1" | sed '/^$/d') <(qiv_home_state) | grep '^[<>]')
  if [ -n "$changes" ]; then
    echo "The tests changed the user's own files under $HOME (< before, > after):" >&2
    echo "$changes" >&2
    return 1
  fi
  echo "The user's own files under $HOME are as they were before the tests."
}

#!/usr/bin/env bash
# A new user's first session, with real key presses and clicks: the built
# program on a virtual X display with a window manager, a fresh home and
# program folder and the simulated programmer. First run: choose the
# programmer, find a chip, load an image, Auto, Read, edit a byte in the
# buffer window, save, save the project, quit. Second run: the settings
# bring the chip and the image back, and the project loads.
#
#   user_walk.sh <folder of the built program>
#
# With FENNICK_WALK_SHOTS=<folder> a screenshot of every step goes there.
# Every wait is bounded; a step that does not come about fails the walk with
# the log of the program so far.
set -euo pipefail

bin_dir=${1:?usage: user_walk.sh <folder of the built program>}
shots=${FENNICK_WALK_SHOTS:-}
skip=77

for tool in Xvfb xdotool openbox cmp; do
  command -v "$tool" >/dev/null || { echo "user walk skipped: $tool is missing (scripts/setup installs it)"; exit $skip; }
done
[ -x "$bin_dir/fennick" ] || { echo "no program in $bin_dir"; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/fennick-walk.XXXXXX")
pids=()
cleanup() {
  local rc=$?
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  if [ "$rc" -ne 0 ] && [ -f "$work/messages.txt" ]; then
    echo "--- the program's messages so far:"
    cat "$work/messages.txt"
  fi
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "user walk: $*" >&2
  shot failure
  exit 1
}

# The program folder holds the executable and its data files; settings that a
# run by hand left in the build folder stay behind.
program=$work/program
mkdir -p "$program" "$work/home" "$work/sim" "$work/files"
install -d -m 700 "$work/runtime"
for f in "$bin_dir"/*; do
  [ -f "$f" ] && [ ! -L "$f" ] && [ "${f##*.}" != cfg ] && cp "$f" "$program/"
done

# A display of its own, then the window manager on it.
Xvfb -displayfd 3 -screen 0 1400x900x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
[ -s "$work/display" ] || { cat "$work/xvfb.log"; echo "Xvfb did not start"; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"
export HOME=$work/home XDG_RUNTIME_DIR=$work/runtime XDG_CONFIG_HOME=$work/home/.config
export FENNICK_SIM=$work/sim QT_QPA_PLATFORM=xcb
unset FENNICK_SCRIPT SESSION_MANAGER
openbox --sm-disable >"$work/openbox.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
  xdotool getactivewindow >/dev/null 2>&1 && break
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done

step=0
shot() {
  [ -n "$shots" ] || return 0
  mkdir -p "$shots"
  step=$((step + 1))
  import -window root "$shots/$(printf %02d "$step")-$1.png" 2>/dev/null || true
}

# The id of the visible window whose title matches, once there is one.
wait_window() {
  local title=$1 id
  for _ in $(seq 200); do
    id=$(xdotool search --onlyvisible --name "$title" 2>/dev/null | head -n1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  fail "no window \"$title\" came up"
}

# Waits until the window that has the keyboard is the one named: a dialog
# takes the focus when it opens, and the main window gets it back after.
wait_focus() {
  local title=$1 name
  for _ in $(seq 200); do
    name=$(xdotool getactivewindow getwindowname 2>/dev/null || true)
    [[ $name =~ $title ]] && return 0
    sleep 0.1
  done
  fail "the keyboard is on \"$name\", not on \"$title\""
}

wait_gone() {
  for _ in $(seq 200); do
    xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  fail "the window \"$1\" stayed open"
}

keys() { xdotool key --delay 60 "$@"; }
type_text() { xdotool type --delay 25 "$1"; }

# Types a path into the file dialog of that title and confirms it.
answer_file_dialog() {
  wait_window "^$1\$" >/dev/null
  wait_focus "^$1\$"
  shot "$2"
  type_text "$3"
  keys Return
  wait_gone "^$1\$"
}

main_title='^Fennick - Yorvane-III \[simulated Yorvane-III\]$'

# Saves the main log (File, Save All Messages) to messages.txt. While an
# operation runs the menu item is disabled and nothing opens: false then.
save_messages() {
  rm -f "$work/messages.txt"
  wait_focus "$main_title"
  keys alt+f
  sleep 0.3
  keys e
  for _ in $(seq 20); do
    if xdotool search --onlyvisible --name '^SaveAllMessage$' >/dev/null 2>&1; then
      wait_focus '^SaveAllMessage$'
      type_text "$work/messages.txt"
      keys Return
      wait_gone '^SaveAllMessage$'
      for _ in $(seq 50); do
        [ -s "$work/messages.txt" ] && return 0
        sleep 0.1
      done
      return 1
    fi
    sleep 0.1
  done
  keys Escape Escape
  return 1
}

# Waits until the main log holds every line given (an operation has ended).
wait_log() {
  for _ in $(seq 60); do
    if save_messages; then
      local missing=0 line
      for line in "$@"; do grep -qxF -- "$line" "$work/messages.txt" || missing=1; done
      [ "$missing" -eq 0 ] && return 0
    fi
    sleep 0.5
  done
  fail "the log never showed: $*"
}

# Waits until the main log holds the line at least n times.
wait_log_count() {
  local n=$1 line=$2
  for _ in $(seq 60); do
    if save_messages && [ "$(grep -cxF -- "$line" "$work/messages.txt")" -ge "$n" ]; then return 0; fi
    sleep 0.5
  done
  fail "the log never showed \"$line\" $n times"
}

start_program() {
  (cd "$work" && exec "$program/fennick" >"$work/program.log" 2>&1) &
  fennick_pid=$!
  pids+=("$fennick_pid")
}

quit_program() {
  wait_focus "$main_title"
  keys alt+x
  for _ in $(seq 200); do
    kill -0 "$fennick_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$fennick_pid" 2>/dev/null && fail "the program did not end on Exit"
  local rc=0
  wait "$fennick_pid" || rc=$?
  [ "$rc" -eq 0 ] || { cat "$work/program.log"; fail "the program ended with $rc"; }
}

# Centre of a window's client area, "x y".
centre() {
  xdotool getwindowgeometry "$1" | awk '
    /Position/ { split($2, p, ","); x = p[1]; y = p[2] }
    /Geometry/ { split($2, s, "x"); print int(x + s[1] / 2), int(y + s[2] / 2) }'
}

size=16777216
image=$work/files/image.bin
head -c 65536 /dev/urandom >"$image"
# The image as the buffer holds it: the file, then erased bytes to the chip's end.
expected=$work/files/expected.bin
{ cat "$image"; head -c $((size - 65536)) /dev/zero | tr '\0' '\377'; } >"$expected"

# ---- First run: an empty home and no settings.
start_program
product=$(wait_window '^Select product$')
main=$(wait_window "$main_title")
wait_focus '^Select product$'
shot product
# The choice comes up centred on the main window.
read -r px py < <(centre "$product")
read -r mx my < <(centre "$main")
[ $(((px - mx) * (px - mx) + (py - my) * (py - my))) -le 900 ] ||
  fail "the product choice is at $px,$py, the main window's centre at $mx,$my"
# Yorvane III is proposed; confirming it connects the simulated programmer.
keys Return
wait_gone '^Select product$'
wait_focus "$main_title"
shot main-window

# Find the chip by typing its name; the arrow key picks the package row.
keys ctrl+F7
wait_window '^Select device$' >/dev/null
wait_focus '^Select device$'
type_text W25Q128FV
keys Down
shot select-device
keys Return
wait_gone '^Select device$'

keys F3
answer_file_dialog Open open "$image"
wait_log "-File load success."

keys ctrl+a
wait_log "Erase ok." "Blank check ok." "Program ok." "Verification ok."
keys ctrl+r
# The picture of the main window is taken before the log is polled.
sleep 1.5
shot after-read
if [ -n "$shots" ]; then import -frame -window "$main" "$shots/main-window.png" 2>/dev/null || true; fi
wait_log "Read ok."

# The buffer window: switch to editing, click the first byte and type A5.
keys F6
editor=$(wait_window '^Buffer editor$')
wait_focus '^Buffer editor$'
xdotool mousemove --window "$editor" 388 25 click 1
sleep 0.3
xdotool mousemove --window "$editor" 95 99 click 1
sleep 0.3
type_text A5
shot edited
keys Escape
wait_gone '^Buffer editor$'

keys F2
answer_file_dialog Save save "$work/files/edited.bin"
wait_log "-File save success."
printf '\245' | cmp -s - <(head -c1 "$work/files/edited.bin") || fail "the first byte saved is not A5"
cmp -s <(tail -c +2 "$work/files/edited.bin") <(tail -c +2 "$expected") ||
  fail "the saved file differs from the image past the edited byte"

keys alt+f
sleep 0.3
keys o
answer_file_dialog 'Save Project' save-project "$work/files/walk.prj"
wait_window '^Project$' >/dev/null
wait_focus '^Project$'
type_text Walker
keys Tab
type_text "First walk"
shot project
keys Tab Return
wait_gone '^Project$'
wait_log "-Project file saved."
grep -q Walker "$work/files/walk.prj" || fail "the project file does not name its author"

quit_program
[ -f "$program/fq.cfg" ] || fail "no settings file was written on Exit"
cmp -s "$work/sim/W25Q128FV.bin" "$expected" || fail "the simulated chip does not hold the image"

# ---- Second run: the settings bring the programmer, chip and image back.
start_program
wait_window "$main_title" >/dev/null
wait_focus "$main_title"
sleep 1
xdotool search --onlyvisible --name '^Select product$' >/dev/null 2>&1 && fail "the product was asked for again"
wait_log "-WINBOND W25Q128FV selected." "$image" "-File load success."
shot restarted

keys alt+f
sleep 0.3
keys p
answer_file_dialog 'Open Project' open-project "$work/files/walk.prj"
wait_log "Author : Walker" "Description : First walk" "-Project file loaded."

# The buffer holds the image again (the file, reloaded), at the chip's size.
keys F2
answer_file_dialog Save save-again "$work/files/again.bin"
wait_log "-File save success."
cmp -s "$work/files/again.bin" "$expected" || fail "after the restart the buffer does not hold the image"

# A small serial flash: program the image, load other bytes, then read the
# chip back and save at once, as soon as the read has ended, a few times over.
keys ctrl+F7
wait_window '^Select device$' >/dev/null
wait_focus '^Select device$'
type_text MX25L8005
keys Down
keys Return
wait_gone '^Select device$'
wait_log "-MACRONIX MX25L8005 selected."
small=1048576
small_expected=$work/files/small-expected.bin
{ cat "$image"; head -c $((small - 65536)) /dev/zero | tr '\0' '\377'; } >"$small_expected"
head -c 65536 /dev/zero >"$work/files/zeros.bin"
keys F3
answer_file_dialog Open open-small "$image"
wait_log_count 2 "-File load success."
keys ctrl+p
wait_log "Program ok."
keys F3
answer_file_dialog Open open-zeros "$work/files/zeros.bin"
wait_log_count 3 "-File load success."
for n in 1 2 3; do
  wait_focus "$main_title"
  keys ctrl+r
  wait_log_count "$n" "Read ok."
  keys F2
  answer_file_dialog Save "save-read-$n" "$work/files/read-$n.bin"
  wait_log_count $((n + 1)) "-File save success."
  cmp -s "$work/files/read-$n.bin" "$small_expected" || fail "read $n of the MX25L8005 saved other bytes than the chip holds"
done
shot end
quit_program
echo "user walk: 1 passed, 0 failed"

#!/usr/bin/env bash
# The installed program as new users meet it: the build installed into a
# temporary prefix that is then made read-only, started on the simulated
# programmer with a fresh home. First run: choose the programmer, select a
# device, load and save a file, quit. Second run: the settings bring the
# device back. A second home, started while the first holds its buffer, keeps
# its own settings and swap file. A gang window's children use the same
# per-user folders as their window. Nothing is written into the prefix.
#
#   install_test.sh <build folder>
set -euo pipefail

build=${1:?usage: install_test.sh <build folder>}
work=$(mktemp -d "${TMPDIR:-/tmp}/fennick-install.XXXXXX")
pids=()
program=$work/prefix/bin/fennick
# Ends what is left of the runs this test started: a process id counts only
# while it is still one of the programs in the work folder.
ours() { [[ $(readlink "/proc/$1/exe" 2>/dev/null) == "$work"/* ]]; }
stop_ours() {
  for p in "$@"; do
    ours "$p" || continue
    kill -CONT "$p" 2>/dev/null || true
    kill "$p" 2>/dev/null || true
  done
}
cleanup() {
  local rc=$?
  stop_ours "${pids[@]}"
  wait 2>/dev/null || true
  chmod -R u+w "$work" 2>/dev/null || true
  rm -rf "$work"
  exit "$rc"
}
trap cleanup EXIT

fail() {
  echo "install test: $*" >&2
  for f in "$work"/*.out; do [ -s "$f" ] && { echo "--- $f"; cat "$f"; }; done
  exit 1
}

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
[ -x "$program" ] || fail "no program in $prefix/bin"
[ -f "$prefix/share/fennick/fq.dat" ] || fail "no data file in $prefix/share/fennick"
[ -f "$prefix/share/applications/fennick.desktop" ] || fail "no desktop entry"
for e in oz pz virell yvlite; do [ -L "$prefix/bin/$e" ] || fail "no edition link $e"; done
chmod -R a-w "$prefix"
(cd "$prefix" && find . -printf '%p %s %T@\n' | sort) >"$work/prefix.before"

# A user of their own: home, runtime folder and simulated programmer.
make_user() {
  mkdir -p "$work/$1/home" "$work/$1/sim"
  install -d -m 700 "$work/$1/runtime"
}

# Runs the installed program for a user with a command script (given on
# standard input); the program's output goes to <user>-<name>.out.
start() {
  local user=$1 name=$2
  cat >"$work/$user-$name.txt"
  env -u XDG_CONFIG_HOME -u XDG_CACHE_HOME -u XDG_DATA_HOME -u FENNICK_SCRIPT \
    HOME="$work/$user/home" XDG_RUNTIME_DIR="$work/$user/runtime" FENNICK_SIM="$work/$user/sim" \
    QT_QPA_PLATFORM=offscreen FENNICK_SCRIPT="$work/$user-$name.txt" \
    "$program_by" >"$work/$user-$name.out" 2>&1 &
  pids+=($!)
  last=$!
}
finish() {
  local rc=0
  wait "$1" || rc=$?
  [ "$rc" -eq 0 ] || fail "$2 ended with $rc"
}
run() {
  start "$@"
  finish "$last" "$1's $2"
}

# Waits (bounded) until the path exists.
wait_for() {
  for _ in $(seq 2000); do
    [ -e "$1" ] && return 0
    sleep 0.005
  done
  fail "$1 did not come about"
}

program_by=$program
head -c 32768 /dev/urandom >"$work/in.bin"
swap_name='FQSWAP00.$$$'

make_user a
cfg_a=$work/a/home/.config/fennick/fq.cfg
run a first <<EOF
SmSelectProduct 8
SmSelect AT27C256R
SmLoad $work/in.bin
SmSave $work/out.bin
SmExit
EOF
cmp -s "$work/in.bin" "$work/out.bin" || fail "the saved file differs from the loaded one"
[ -f "$cfg_a" ] || fail "no settings file in the configuration home"
[ ! -e "$work/a/home/.cache/fennick/$swap_name" ] || fail "the swap file stayed after the end"

# The second start finds its settings: no product prompt (which no line of
# this script would answer), the device back, the file reloaded.
run a second <<EOF
SmAllMessageSave $work/a-log.txt
SmExit
EOF
grep -q "AT27C256R selected" "$work/a-log.txt" || fail "the second start did not bring the device back"
cp "$cfg_a" "$work/a.cfg"

# A second home beside the first: the first is held while it has its swap
# file open and locked; the second runs a whole session meanwhile.
make_user b
start a held <<EOF
SmSelect AT27C256R
SmExit
EOF
held=$last
swap_a=$work/a/home/.cache/fennick/$swap_name
wait_for "$swap_a"
kill -STOP "$held"
readlink /proc/"$held"/fd/* | grep -qxF "$swap_a" || fail "the first home's run ended before it could be held"
run b first <<EOF
SmSelectProduct 4
SmSelect W27C512
SmExit
EOF
kill -CONT "$held"
finish "$held" "a's held run"
[ -f "$work/b/home/.config/fennick/fq.cfg" ] || fail "the second home has no settings of its own"
cmp -s "$cfg_a" "$work/b/home/.config/fennick/fq.cfg" && fail "the two homes share their settings"
grep -q "W27C512" "$work/b/home/.config/fennick/fq.cfg" || fail "the second home's settings lack its device"
grep -q "W27C512" "$cfg_a" && fail "the first home's settings took the second one's device"

# Gang mode, here in the Pardum edition: the children are started by the
# edition's name and open the swap file of their window's user.
program_by=$prefix/bin/pz
start a gang <<EOF
SmSelectProduct 6
SmSelect AT27C256R
SmConcurrentMode
EOF
gang=$last
children=""
for _ in $(seq 400); do
  children=$(pgrep -P "$gang" 2>/dev/null || true)
  [ -n "$children" ] && break
  sleep 0.05
done
started=$(for c in $children; do tr '\0' '\n' <"/proc/$c/cmdline" | head -n1; done)
[ -n "$children" ] || fail "the gang window started no child"
seen=""
for _ in $(seq 200); do
  for c in $children; do
    seen=$(readlink /proc/"$c"/fd/* 2>/dev/null | grep -F "$swap_name" || true)
    [ -n "$seen" ] && break 2
  done
  sleep 0.05
done
# The children end by themselves once their window's process is gone.
stop_ours "$gang"
wait "$gang" 2>/dev/null || true
for _ in $(seq 200); do
  alive=""
  for c in $children; do ours "$c" && alive=1; done
  [ -z "$alive" ] && break
  sleep 0.05
done
stop_ours $children
[ "$seen" = "$work/a/home/.cache/fennick/$swap_name" ] || fail "a gang child opened \"$seen\""
for c in $started; do
  [ "$c" = "$prefix/bin/pz" ] || fail "a gang child of the Pardum edition was started as $c"
done
program_by=$program

(cd "$prefix" && find . -printf '%p %s %T@\n' | sort) >"$work/prefix.after"
cmp -s "$work/prefix.before" "$work/prefix.after" || fail "the program wrote into its prefix"

# A home that cannot hold the folders: a clear message, no crash.
make_user c
: >"$work/c/home/.cache"
: >"$work/c/home/.config"
rc=0
HOME="$work/c/home" XDG_RUNTIME_DIR="$work/c/home/.cache" QT_QPA_PLATFORM=offscreen FENNICK_SIM="$work/c/sim" \
  FENNICK_SCRIPT=/dev/null env -u XDG_CONFIG_HOME -u XDG_CACHE_HOME "$program" >"$work/c.out" 2>&1 || rc=$?
[ "$rc" -eq 255 ] || fail "a home without room for the swap file ended with $rc"
grep -qF "The folder for the swap file $work/c/home/.cache/fennick cannot be used: Not a directory." "$work/c.out" ||
  fail "the message names no folder: $(cat "$work/c.out")"
# A settings folder that cannot be made: said at start, the session runs, and
# the end does not try to write the settings.
make_user d
: >"$work/d/home/.config"
run d first <<EOF
SmSelectProduct 8
SmSelect AT27C256R
SmExit
EOF
grep -qF "The settings folder $work/d/home/.config/fennick cannot be used: Not a directory." "$work/d-first.out" ||
  fail "no message for the settings folder"

# A program with no data file anywhere: said at start, and it runs without
# its device list.
mkdir -p "$work/lone"
ln "$program" "$work/lone/fennick" 2>/dev/null || cp "$program" "$work/lone/fennick"
make_user e
program_by=$work/lone/fennick
XDG_DATA_DIRS=$work/lone run e first <<EOF
SmSelectProduct 8
SmExit
EOF
grep -qF "The data file fq.dat is in none of these folders:" "$work/e-first.out" || fail "no message for the data file"
echo "install test passed"

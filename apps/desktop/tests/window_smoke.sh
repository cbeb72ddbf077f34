#!/usr/bin/env bash
# Starts the program with a display (a private Xvfb): it must open its window instead of
# printing the ready line, hand a second start's link over, and end cleanly on SIGTERM.
set -euo pipefail
marlow=$1
command -v xvfb-run >/dev/null || { echo "xvfb-run is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p -m 0700 "$home/run"
cat > "$home/session.sh" <<'SESSION'
set -u
"$MARLOW" > "$HOME/out" 2> "$HOME/err" &
pid=$!
sleep 5
kill -0 "$pid" || { echo "the program ended early:"; cat "$HOME/err"; exit 1; }
if grep -q 'Marlow is ready at' "$HOME/out"; then echo "no window: it printed the ready line"; exit 1; fi
"$MARLOW" 'marlow://plaid?state=x' || { echo "the second start did not hand over"; exit 1; }
kill -TERM "$pid"
wait "$pid" || { echo "the program ended with status $?:"; cat "$HOME/err"; exit 1; }
echo "window opened and closed cleanly"
SESSION
env -i PATH=/usr/bin:/bin HOME="$home" XDG_RUNTIME_DIR="$home/run" MARLOW="$marlow" \
  ${ASAN_OPTIONS:+ASAN_OPTIONS=$ASAN_OPTIONS} \
  xvfb-run -a -s '-screen 0 1400x900x24' bash "$home/session.sh"

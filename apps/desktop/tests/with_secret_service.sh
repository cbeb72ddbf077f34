#!/usr/bin/env bash
# Runs a command against a real Secret Service: a private D-Bus session with gnome-keyring's
# secrets component, unlocked with a throwaway password, all under a temporary HOME so no real
# keyring is touched. The command sees MARLOW_SECRET_SERVICE=1.
set -euo pipefail
for tool in dbus-run-session gnome-keyring-daemon; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }
done
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME=$home XDG_DATA_HOME=$home/.local/share XDG_CONFIG_HOME=$home/.config \
  XDG_CACHE_HOME=$home/.cache XDG_RUNTIME_DIR=$home/run
mkdir -p -m 0700 "$XDG_RUNTIME_DIR"
unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS
dbus-run-session -- bash -c '
  set -euo pipefail
  # A non-empty password: an empty one asks a prompter, which needs a display.
  eval "$(printf "marlow-test" | gnome-keyring-daemon --unlock --components=secrets | sed "s/^/export /")"
  eval "$(gnome-keyring-daemon --start --components=secrets | sed "s/^/export /")"
  MARLOW_SECRET_SERVICE=1 "$@"
' with-secret-service "$@"

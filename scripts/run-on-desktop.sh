#!/usr/bin/env bash
# run-on-desktop.sh CMD...: runs CMD as from a desktop's terminal, on an X
# display of its own (Xvfb, a free number) under a window manager
# (openbox), with DISPLAY set to it, WAYLAND_DISPLAY set to a name with no
# socket behind it and a zenity first on PATH that records its calls. The
# tests must show nothing there: the run fails when CMD fails, when a window
# of any client but the window manager is still on the display after it (a
# box or a window a test left), or when zenity was called. Skipped, with a line
# saying so, where Xvfb or openbox is missing. Its files are in a
# temporary folder under TMPDIR, removed at the end.
set -uo pipefail
for tool in Xvfb openbox xwininfo xprop; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "desktop run: skipped, no $tool here (scripts/install-deps.sh installs it)"
    exit 0
  fi
done
work=$(mktemp -d "${TMPDIR:-/tmp}/tessarin-desktop-XXXXXX") || exit 1
server=
manager=
finish() {
  # Without their server, clients a test left behind end too. A process
  # that does not end on TERM within five seconds is killed: the run must
  # never wait on it.
  local pid state
  for pid in $manager $server; do
    kill "$pid" 2>/dev/null || continue
    for _ in $(seq 50); do
      # Its state from /proc: gone, or ended and not yet waited for (Z).
      state=$(sed -n 's/^[0-9]* (.*) \(.\).*/\1/p' "/proc/$pid/stat" 2>/dev/null)
      case $state in '' | Z) break ;; esac
      sleep 0.1
    done
    kill -9 "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  rm -rf "$work"
}
trap finish EXIT

# Xvfb takes the first free display number and writes it to the descriptor.
# No reset when its last client leaves: a TERM that comes during a reset is
# lost, and the server would stay on with nobody to end it.
# With 256 clients at most, the top 8 of a window id's 29 bits name the
# client that made it.
Xvfb -displayfd 3 -noreset -maxclients 256 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" \
  >"$work/xvfb.log" 2>&1 </dev/null &
server=$!
for _ in $(seq 300); do
  [ -s "$work/display" ] || ! kill -0 "$server" 2>/dev/null && break
  sleep 0.1
done
if [ ! -s "$work/display" ]; then
  echo "desktop run: Xvfb did not start:"
  tail -n 5 "$work/xvfb.log"
  exit 1
fi
display=:$(tr -dc 0-9 <"$work/display")
export DISPLAY=$display

# The window manager's settings and cache go with the folder.
HOME=$work XDG_CONFIG_HOME=$work XDG_CACHE_HOME=$work XDG_DATA_HOME=$work \
  openbox >"$work/openbox.log" 2>&1 </dev/null &
manager=$!
for _ in $(seq 300); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done
if ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
  echo "desktop run: openbox did not start on $display:"
  tail -n 5 "$work/openbox.log"
  exit 1
fi

# The windows of clients other than the server (the root) and the window
# manager, whose windows it goes on making as it runs.
manager_client=$(($(xprop -root _NET_SUPPORTING_WM_CHECK | awk '{ print $NF }') >> 21))
foreign_windows() {
  local id line
  xwininfo -root -tree 2>/dev/null | while read -r id line; do
    case $id in 0x*) ;; *) continue ;; esac
    if [ $((id >> 21)) -ne 0 ] && [ $((id >> 21)) -ne "$manager_client" ]; then
      echo "$id $line"
    fi
  done
}

# As zenity does where it finds no display; the call itself is the fault.
# Open to the users some host tests run their child as.
mkdir "$work/bin"
chmod 755 "$work" "$work/bin"
: >"$work/zenity.calls"
chmod 666 "$work/zenity.calls"
cat >"$work/bin/zenity" <<EOF
#!/bin/sh
{ printf zenity; printf ' %s' "\$@" | tr '\n' ' '; echo; } >>"$work/zenity.calls"
echo "(zenity:\$\$): Gtk-WARNING **: cannot open display: " >&2
exit 1
EOF
chmod 755 "$work/bin/zenity"

WAYLAND_DISPLAY=tessarin-no-wayland-$$ PATH="$work/bin:$PATH" "$@"
status=$?

# A client that has just ended may still be closing: its windows go
# within moments, a window left behind stays.
left=
for _ in $(seq 20); do
  left=$(foreign_windows)
  [ -z "$left" ] && break
  sleep 0.25
done
if [ "$status" -ne 0 ]; then
  echo "desktop run: the tests failed (exit $status) on $display"
fi
if [ -n "$left" ]; then
  echo "desktop run: windows still on $display after the tests:"
  echo "$left" | sed -n 1,10p
  status=1
fi
if [ -s "$work/zenity.calls" ]; then
  echo "desktop run: zenity was called $(wc -l <"$work/zenity.calls") times:"
  head -n 3 "$work/zenity.calls" | cut -c 1-200
  status=1
fi
[ "$status" -eq 0 ] && echo "desktop run: passed on $display, no window left, zenity not called"
exit "$status"

#!/usr/bin/env bash
# The browser program on the simulator's demonstration project under a virtual X server: the
# screen, with network 254 selected, is saved as a PNG, which must not be blank.
#   screenshot.sh QALDO_SIM TOBRIN XWD2PNG FIXTURE OUT.png
set -euo pipefail
sim=$1 tobrin=$2 xwd2png=$3 fixture=$4 png=$5
work=$(mktemp -d)
sim_pid=""
cleanup() {
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The output file exists before the simulator starts, so the wait below can read it at once.
: > "$work/sim.out"
: > "$work/sim.log"
"$sim" --port 0 --fixture "$fixture" --log "$work/sim.log" > "$work/sim.out" &
sim_pid=$!
port=""
for _ in $(seq 600); do
  port=$(sed -n 's/^qaldo-sim listening on .* port \([0-9]*\)$/\1/p' "$work/sim.out")
  [ -n "$port" ] && break
  sleep 0.05
done
[ -n "$port" ] || { echo "the simulator did not start" >&2; exit 1; }

mkdir -p "$work/fb" "$(dirname "$png")"
export WORK=$work PORT=$port TOBRIN=$tobrin XWD2PNG=$xwd2png PNG=$png
# Inside the X server: the program starts; once it has asked for the calculator's results of
# both networks (its last start-up request) the screen is taken as soon as it shows something
# and has stopped changing.
xvfb-run -a -s "-screen 0 1280x900x24 -fbdir $work/fb" bash -c '
  QT_QPA_PLATFORM=xcb QALDO_PORT=$PORT "$TOBRIN" /qaldo=localhost /project=DEMO > "$WORK/tobrin.out" 2>&1 &
  pid=$!
  result=1
  for _ in $(seq 1200); do
    kill -0 $pid 2>/dev/null || break
    if [ "$(grep -c "calculator test" "$WORK/sim.log" || true)" -ge 2 ] &&
       "$XWD2PNG" "$WORK/fb/Xvfb_screen0" "$WORK/now.png"; then
      if [ -f "$WORK/last.png" ] && cmp -s "$WORK/now.png" "$WORK/last.png"; then
        cp "$WORK/now.png" "$PNG"
        result=0
        # Started as the other program is: a save over the file-size limit (signal 25) fails
        # as an error instead of killing it.
        ignored=$(sed -n "s/^SigIgn:[[:space:]]*//p" /proc/$pid/status)
        if (( ((16#$ignored) >> 24 & 1) == 0 )); then
          echo "the program does not ignore SIGXFSZ" >> "$WORK/tobrin.out"
          result=1
        fi
        break
      fi
      mv "$WORK/now.png" "$WORK/last.png"
    fi
    sleep 0.1
  done
  kill $pid 2>/dev/null || true
  wait $pid 2>/dev/null || true
  [ $result -eq 0 ] || cat "$WORK/tobrin.out" >&2
  exit $result'
echo "saved $png"

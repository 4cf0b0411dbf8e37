#!/bin/bash
# The real designer on a real X server: a frame dragged with the mouse (synthetic X pointer
# events), saved, taken back with Ctrl+Z and saved again: the file is byte for byte the one
# saved before the drag, and Ctrl+Y moves the frame again.
# usage: undo_xvfb.sh PRESSEL PRESSEL_CLI
set -u
PRESSEL=$1
CLI=$2
if ! command -v xvfb-run >/dev/null || ! command -v xdotool >/dev/null; then
    echo "SKIPPED: xvfb-run or xdotool is not installed (scripts/setup.sh installs them)"
    exit 77
fi
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
export PRESSEL_HOME=$WORK/home XDG_CONFIG_HOME=$WORK/config XDG_DATA_HOME=$WORK/data
export XDG_RUNTIME_DIR=$WORK/run
mkdir -p "$XDG_RUNTIME_DIR" "$PRESSEL_HOME" && chmod 700 "$XDG_RUNTIME_DIR"
echo "register=N" >"$PRESSEL_HOME/designer.dat"
unset QT_QPA_PLATFORM
# A frame that covers most of the page, so the middle of the window lands on it.
FORM="$WORK/frame.kpt"
"$CLI" new "$WORK/new.kpt" || { echo "FAIL: pressel-cli new"; exit 1; }
{
    head -n -2 "$WORK/new.kpt"
    cat <<'KPT'
    object TKPFrame
      Left = 40
      Top = 40
      Width = 700
      Height = 560
    end
  end
end
KPT
} >"$FORM"
"$CLI" info "$FORM" | grep -q "Width = 700" || { echo "FAIL: the test form"; exit 1; }

cat > "$WORK/drive.sh" <<'INNER'
#!/bin/bash
set -u
"$PRESSEL" "$FORM" 2>"$WORK/stderr.txt" &
PID=$!
fail() { echo "$1"; kill $PID; exit 1; }
WIN=$(timeout 30 xdotool search --sync --onlyvisible --name ' — Pressel$' | head -1)
[ -n "$WIN" ] || fail "the designer window did not appear"
sleep 1
xdotool windowfocus --sync "$WIN"
sleep 0.3
xdotool key --clearmodifiers ctrl+s
sleep 0.5
cp "$FORM" "$WORK/before.kpt"
eval "$(xdotool getwindowgeometry --shell "$WIN")"
X=$((WIDTH / 2)) Y=$((HEIGHT / 2 + 40))
xdotool mousemove --window "$WIN" $X $Y
sleep 0.2
xdotool mousedown 1
for i in 1 2 3 4 5 6; do
    xdotool mousemove --window "$WIN" $((X + 10 * i)) $((Y + 5 * i))
    sleep 0.05
done
xdotool mouseup 1
sleep 0.5
xdotool key --clearmodifiers ctrl+s
sleep 0.5
cp "$FORM" "$WORK/moved.kpt"
xdotool key --clearmodifiers ctrl+z
sleep 0.3
xdotool key --clearmodifiers ctrl+s
sleep 0.5
cp "$FORM" "$WORK/undone.kpt"
xdotool key --clearmodifiers ctrl+y
sleep 0.3
xdotool key --clearmodifiers ctrl+s
sleep 0.5
cp "$FORM" "$WORK/redone.kpt"
xdotool key --clearmodifiers ctrl+q
for i in $(seq 1 100); do
    kill -0 $PID 2>/dev/null || break
    sleep 0.1
done
kill -0 $PID 2>/dev/null && fail "Ctrl+Q did not end the program"
wait $PID
INNER
export PRESSEL FORM WORK
if ! xvfb-run -a -s "-screen 0 1024x768x24" bash "$WORK/drive.sh"; then
    echo "FAIL: driving the designer"; cat "$WORK/stderr.txt"; exit 1
fi
if cmp -s "$WORK/before.kpt" "$WORK/moved.kpt"; then
    echo "FAIL: the drag did not move the frame"; exit 1
fi
if "$CLI" info "$WORK/moved.kpt" | grep -q "Left = 40$"; then
    echo "FAIL: the frame did not move to the right:"; "$CLI" info "$WORK/moved.kpt"; exit 1
fi
if ! cmp "$WORK/before.kpt" "$WORK/undone.kpt"; then
    echo "FAIL: Ctrl+Z did not give back the form as saved before the drag"; exit 1
fi
if ! cmp "$WORK/moved.kpt" "$WORK/redone.kpt"; then
    echo "FAIL: Ctrl+Y did not do the drag again"; exit 1
fi
echo "PASS"

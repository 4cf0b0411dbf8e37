#!/bin/bash
# The real designer program on a real X server: opens a form given on the command line,
# selects all with Ctrl+A, deletes with Del, saves with Ctrl+S and quits with Ctrl+Q, all
# through synthetic X key events, then checks the saved form and the settings file. A
# second run opens the preview of a form with Ctrl+W, clicks into its field, types, exports
# the filled copy through the file dialog, closes the preview, shows the manual with F1 and
# quits.
# usage: smoke_xvfb.sh PRESSEL PRESSEL_CLI SOURCE_DIR
set -u
PRESSEL=$1
CLI=$2
SRC=$3
if ! command -v xvfb-run >/dev/null || ! command -v xdotool >/dev/null; then
    echo "SKIPPED: xvfb-run or xdotool is not installed (scripts/setup.sh installs them)"
    exit 77
fi
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
export PRESSEL_HOME=$WORK/home XDG_CONFIG_HOME=$WORK/config XDG_DATA_HOME=$WORK/data
export XDG_RUNTIME_DIR=$WORK/run
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM
FORM="$WORK/my forms/waybill.kpt"
mkdir -p "$WORK/my forms"
cp "$SRC/examples/waybill/waybill.kpt" "$FORM"
BEFORE=$("$CLI" info "$FORM" | grep -c 'TKPText\|TKPBarCode\|TKPLine\|TKPField')
if [ "${BEFORE:-0}" -lt 1 ]; then echo "FAIL: the example form has no objects"; exit 1; fi
touch -d '2000-01-01' "$FORM"

cat > "$WORK/drive.sh" <<'INNER'
#!/bin/bash
set -u
"$PRESSEL" "$FORM" 2>"$WORK/stderr.txt" &
PID=$!
WIN=$(timeout 30 xdotool search --sync --onlyvisible --name ' — Pressel$' | head -1)
if [ -z "$WIN" ]; then echo "the designer window did not appear"; kill $PID; exit 1; fi
sleep 1
xdotool windowfocus --sync "$WIN"
sleep 0.3
xdotool key --clearmodifiers ctrl+a
sleep 0.3
xdotool key --clearmodifiers Delete
sleep 0.8
# The caption names the file and marks it modified until it is saved.
NAME=$(xdotool getwindowname "$WIN")
case "$NAME" in *"$(basename "$FORM")* — Pressel") ;; *) echo "caption after Delete: $NAME"; kill $PID; exit 1 ;; esac
xdotool key --clearmodifiers ctrl+s
sleep 0.5
NAME=$(xdotool getwindowname "$WIN")
case "$NAME" in *"$(basename "$FORM") — Pressel") ;; *) echo "caption after Ctrl+S: $NAME"; kill $PID; exit 1 ;; esac
xdotool key --clearmodifiers ctrl+q
for i in $(seq 1 100); do
    kill -0 $PID 2>/dev/null || break
    sleep 0.1
done
if kill -0 $PID 2>/dev/null; then echo "Ctrl+Q did not end the program"; kill $PID; exit 1; fi
wait $PID
INNER
export PRESSEL FORM WORK
if ! xvfb-run -a -s "-screen 0 1024x768x24" bash "$WORK/drive.sh"; then
    echo "FAIL: driving the designer"; cat "$WORK/stderr.txt"; exit 1
fi


# The preview: a form whose one active field covers most of the page, so that a click on
# the middle of the preview window lands in it whatever the zoom.
PFORM="$WORK/fill.kpt"
"$CLI" new "$WORK/new.kpt" || { echo "FAIL: pressel-cli new"; exit 1; }
{
    head -n -2 "$WORK/new.kpt" # up to the end of the page's properties
    cat <<'KPT'
    object TKPField
      FieldName = 'Name'
      TabOrder = 0
      Active = True
      Autosize = False
      Left = 40
      Top = 40
      Width = 700
      Height = 560
    end
  end
end
KPT
} >"$PFORM"
if ! "$CLI" info "$PFORM" | grep -q "FieldName = 'Name'"; then echo "FAIL: the preview's form"; exit 1; fi
cat > "$WORK/preview.sh" <<'INNER'
#!/bin/bash
set -u
"$PRESSEL" "$PFORM" 2>>"$WORK/stderr.txt" &
PID=$!
WIN=$(timeout 30 xdotool search --sync --onlyvisible --name ' — Pressel$' | head -1)
if [ -z "$WIN" ]; then echo "the designer window did not appear"; kill $PID; exit 1; fi
sleep 1
xdotool windowfocus --sync "$WIN"
sleep 0.3
xdotool key --clearmodifiers ctrl+w
PV=$(timeout 20 xdotool search --sync --onlyvisible --name 'Page 1 of 1' | head -1)
if [ -z "$PV" ]; then echo "Ctrl+W did not open the preview"; kill $PID; exit 1; fi
echo "preview caption: $(xdotool getwindowname "$PV")" >"$WORK/caption.txt"
sleep 1
xdotool windowfocus --sync "$PV"
eval "$(xdotool getwindowgeometry --shell "$PV")"
xdotool mousemove --window "$PV" $((WIDTH / 2)) $((HEIGHT / 2)) click 1
sleep 0.5
xdotool type --delay 40 'HELLO'
xdotool key --clearmodifiers Escape
sleep 0.3
xdotool key --clearmodifiers ctrl+e
DLG=$(timeout 20 xdotool search --sync --onlyvisible --name 'Save/Export' | head -1)
if [ -z "$DLG" ]; then echo "Ctrl+E did not open the export dialog"; kill $PID; exit 1; fi
sleep 1
xdotool type --delay 20 "$WORK/filled.kpt"
xdotool key --clearmodifiers Return
sleep 1
xdotool windowfocus --sync "$PV"
xdotool key --clearmodifiers ctrl+q
sleep 1
if xdotool search --onlyvisible --name 'Page 1 of 1' >/dev/null; then
    echo "Ctrl+Q did not close the preview"; kill $PID; exit 1
fi
xdotool windowfocus --sync "$WIN"
# F1: the manual in the program's own help window (no web browser is installed here).
sleep 0.3
xdotool key --clearmodifiers F1
HELP=$(timeout 20 xdotool search --sync --onlyvisible --name 'Pressel 帮助' | head -1)
if [ -z "$HELP" ]; then echo "F1 did not show the help window"; kill $PID; exit 1; fi
echo "help caption: $(xdotool getwindowname "$HELP")" >>"$WORK/caption.txt"
sleep 0.5
xdotool windowfocus --sync "$WIN"
xdotool key --clearmodifiers ctrl+q
for i in $(seq 1 100); do
    kill -0 $PID 2>/dev/null || break
    sleep 0.1
done
if kill -0 $PID 2>/dev/null; then echo "Ctrl+Q did not end the program (the help window kept it)"; kill $PID; exit 1; fi
wait $PID
INNER
export PFORM
if ! PRESSEL_HOME=$WORK/home2 xvfb-run -a -s "-screen 0 1024x768x24" bash "$WORK/preview.sh"; then
    echo "FAIL: driving the preview"; cat "$WORK/stderr.txt"; exit 1
fi

fail=0
if [ "$(stat -c %Y "$FORM")" -lt 1000000000 ]; then echo "FAIL: Ctrl+S did not save the form"; fail=1; fi
AFTER=$("$CLI" info "$FORM" | grep -c 'TKPText\|TKPBarCode\|TKPLine\|TKPField')
if [ "$AFTER" != 0 ]; then echo "FAIL: the saved form has $AFTER objects of $BEFORE, not 0"; fail=1; fi
DAT="$PRESSEL_HOME/designer.dat"
if ! grep -q $'^history0='"$FORM"$'\r$' "$DAT"; then echo "FAIL: designer.dat lacks the form's history entry"; cat "$DAT"; fail=1; fi
if ! grep -q $'^zoom=100\r$' "$DAT"; then echo "FAIL: designer.dat lacks zoom=100"; fail=1; fi
if [ ! -f "$XDG_DATA_HOME/applications/pressel.desktop" ]; then echo "FAIL: no desktop entry"; fail=1; fi
if ! grep -q 'preview caption: 预览 - Page 1 of 1' "$WORK/caption.txt"; then
    echo "FAIL: the preview caption"; cat "$WORK/caption.txt"; fail=1
fi
if ! grep -q 'help caption: Pressel 帮助 - Pressel user manual' "$WORK/caption.txt"; then
    echo "FAIL: the help window's caption"; cat "$WORK/caption.txt"; fail=1
fi
if ! "$CLI" info "$WORK/filled.kpt" 2>/dev/null | grep -q "Data = 'HELLO'"; then
    echo "FAIL: the exported copy lacks the typed value"; "$CLI" info "$WORK/filled.kpt"; fail=1
fi
if "$CLI" info "$PFORM" | grep -q HELLO; then echo "FAIL: the preview changed the form itself"; fail=1; fi
for n in pvmaximize=N pvToolbar=Y pvButtonCaptions=Y pvPageTabs=Y pvBottomTabs=Y pvZoom=PW; do
    if ! grep -q "^$n"$'\r$' "$WORK/home2/designer.dat"; then
        echo "FAIL: designer.dat lacks $n after the preview"; cat "$WORK/home2/designer.dat"; fail=1
    fi
done
[ $fail = 0 ] && echo "smoke test passed: opened, selected all, deleted, saved with Ctrl+S, quit with Ctrl+Q; previewed with Ctrl+W, typed into a field, exported with Ctrl+E, closed with Ctrl+Q; F1 showed the manual"
exit $fail

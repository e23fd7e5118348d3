#!/usr/bin/env bash
# A word book's meaning on the real program, read as a screen reader reads it
# (over the accessibility bus): a long meaning that looks like HTML is the
# prompt label's whole name with the letter count on its own line, the label's
# description (its tool tip) is the whole meaning, the statistics box shows it
# whole on its line, and the word list's meaning box holds it whole, all as
# typed. The prompt's picture goes to SCREENSHOT when one is given.
# Usage: prompt_e2e.sh PROGRAM [SCREENSHOT]
source "$(dirname "$0")/lib.sh"
screenshot=${2:-}
start_desktop
install_program "$1"

# A session bus of the test's own, with the accessibility bus on it.
dbus-daemon --session --nofork --print-address=3 3> "$E2E_TMP/bus" 2> "$E2E_TMP/dbus.log" &
E2E_PIDS+=($!)
for _ in $(seq 50); do [ -s "$E2E_TMP/bus" ] && break; sleep 0.1; done
[ -s "$E2E_TMP/bus" ] || fail "no session bus"
DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$E2E_TMP/bus")
export DBUS_SESSION_BUS_ADDRESS
/usr/libexec/at-spi-bus-launcher --launch-immediately > "$E2E_TMP/atspi.log" 2>&1 &
E2E_PIDS+=($!)
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

meaning='<b>vt.</b> 放弃；遗弃；抛弃；使屈从（于感情等）；沉溺于；n. 放任；狂热；无拘无束 &amp; <img src="x.png"> <口>'
python3 - "$(vocab_file)" "$meaning" <<'PY'
import json, sys
record = lambda name, meaning: {"Name": name, "Meaning": meaning, "Occurrences": 0, "Number_of_guesses": 0, "last_time": 0}
doc = {"Total_number_of_guesses": 0, "Vocabulary_database": [record("abandon", sys.argv[2]), record("decline", "衰退")]}
open(sys.argv[1], "wb").write(json.dumps(doc, ensure_ascii=False, separators=(",", ":")).encode("gbk"))
PY

# read_a11y CHECK: runs the Python CHECK against the program's accessible tree
# (`app`, and `find(role, test)`, which returns the first such node or None)
# until it passes, for up to ten seconds.
read_a11y() {
  /usr/bin/python3 - "$meaning" "$1" <<'PY'
import sys, time
import pyatspi
meaning, check = sys.argv[1], sys.argv[2]

def text_of(node):
    try:
        return node.queryText().getText(0, -1)
    except NotImplementedError:
        return None

def nodes(node):
    for child in node:
        if child is None:
            continue
        yield child
        yield from nodes(child)

error = "the program is not on the accessibility bus"
for _ in range(100):
    for app in pyatspi.Registry.getDesktop(0):
        if app is None or app.name != "vocab-drill":
            continue
        find = lambda role, test: next((n for n in nodes(app) if n.getRoleName() == role and test(n)), None)
        try:
            exec(check)
            sys.exit(0)
        except AssertionError as e:
            error = str(e)
    time.sleep(0.1)
sys.exit("FAIL: " + error)
PY
}

start_program
win=$(wait_window "又是木舟君出品") || fail "the main window did not appear"

# The prompt label: its name is the whole prompt, its description the whole meaning.
read_a11y '
label = find("label", lambda n: n.name.startswith("<b>vt.</b>"))
assert label is not None, "no label holds the meaning"
assert label.name == meaning + "\n字母数：7", "the label reads " + repr(label.name)
assert label.description == meaning, "its description reads " + repr(label.description)
' || fail "the prompt as read over the accessibility bus"
if [ -n "$screenshot" ]; then
  rm -f "$screenshot"
  import -window "$win" -crop 112x40+336+16 +repage "$screenshot" 2>/dev/null || fail "no screenshot"
fi

# The statistics box: the meaning whole, as typed, on its own line.
xdotool mousemove --window "$win" 432 108 click 1  # 按钮_信息
box=$(wait_window "^信息：$" 50) || fail "no statistics prompt"
read_a11y '
text = find("label", lambda n: "意思：" in n.name)
assert text is not None, "no label in the box holds 意思："
lines = text.name.replace("\r", "").split("\n")
assert "意思：" + meaning in lines, "the box reads " + repr(text.name)
' || fail "the statistics box as read over the accessibility bus"

# Yes: the word list; its meaning box holds the first word's meaning whole.
press_in "$box" Return
list=$(wait_window "^共2个单词$" 50) || fail "the word list did not open"
sleep 0.3
xdotool mousemove --window "$list" 40 16 click 1  # the first item: abandon
read_a11y '
box = find("text", lambda n: text_of(n) == meaning)
assert box is not None, "no edit box holds the whole meaning"
assert box.description == meaning, "its description reads " + repr(box.description)
' || fail "the word list's meaning box as read over the accessibility bus"

close_window "共2个单词"
question=$(wait_window "^做出你的选择$" 50) || fail "closing the word list asked nothing"
press_in "$question" n
wait_gone "^共2个单词$" || fail "the word list stayed open"
close_window "墨！韵！台！ 又是木舟君出品"
wait_exit
[ "$EXIT_CODE" = 0 ] || fail "closing ended the program with $EXIT_CODE"
echo "PASS"

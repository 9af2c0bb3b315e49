# The runtime's messages in the user's language. Every message in the code has a finished
# translation in each .ts, with the same placeholders; and a program with no display says so in the
# language and the charset the environment names, gettext's way.
# usage: messages.sh SOURCE_DIR LUPDATE PROGRAM
. "$(dirname "$0")/lib.sh"
src="$1" lupdate="$2" program="$3"
p="$(basename "$program")"
tmp="$(mktemp -d)"

"$lupdate" -silent -tr-function-alias translate+=message,translate+=readableMessage -locations none "$src/runtime/src" -ts "$tmp/code.ts"
for ts in "$src"/runtime/translations/forms_*.ts; do
  report="$(/usr/bin/python3 - "$tmp/code.ts" "$ts" <<'PY'
import re, sys, xml.etree.ElementTree as ET
def messages(path):
    out = {}
    for ctx in ET.parse(path).getroot().iter('context'):
        for m in ctx.iter('message'):
            out[(ctx.find('name').text, m.find('source').text)] = m.find('translation')
    return out
code, ts = messages(sys.argv[1]), messages(sys.argv[2])
for key in sorted(set(code) - set(ts)): print("not translated:", key)
for key in sorted(set(ts) - set(code)): print("no longer in the code:", key)
for key, t in ts.items():
    if key not in code: continue
    if t is None or not (t.text or '').strip() or t.get('type') in ('unfinished', 'vanished', 'obsolete'):
        print("unfinished:", key)
    elif sorted(re.findall(r'%\d', key[1])) != sorted(re.findall(r'%\d', t.text)):
        print("placeholders differ:", key, t.text)
PY
)"
  check "$(basename "$ts"): every message of the code, translated, placeholders kept" [ -z "$report" ] || echo "$report"
done

# Rows: environment | the line wanted (UTF-8) | charset of the bytes written.
cn="$p: 没有显示：DISPLAY 和 WAYLAND_DISPLAY 均未设置"
tw="$p: 沒有顯示：DISPLAY 和 WAYLAND_DISPLAY 皆未設定"
en="$p: no display: neither DISPLAY nor WAYLAND_DISPLAY is set"
rows=(
  "LC_ALL=zh_CN.UTF-8|$cn|UTF-8"
  "LC_ALL=zh_TW.UTF-8|$tw|UTF-8"
  "LC_ALL=zh_HK.UTF-8|$tw|UTF-8"
  "LC_ALL=zh_CN.GB18030|$cn|GB18030"
  "LANG=zh_CN.UTF-8 LANGUAGE=zh_TW:zh_CN|$tw|UTF-8"
  "LANG=en_US.UTF-8 LC_MESSAGES=zh_CN.UTF-8|$cn|UTF-8"
  "LC_ALL=zh_CN.UTF-8 LANGUAGE=en|$en|UTF-8"
  "LC_ALL=C LANGUAGE=zh_CN|$en|UTF-8"
  "LC_ALL=en_US.UTF-8|$en|UTF-8"
  "LANG=C LC_MESSAGES=zh_CN.UTF-8|$en|UTF-8"
)
for row in "${rows[@]}"; do
  IFS='|' read -r vars want charset <<<"$row"
  # shellcheck disable=SC2086
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u LC_ALL -u LC_MESSAGES -u LANG -u LANGUAGE $vars \
    "$program" 2>"$tmp/err"
  got="$(iconv -f "$charset" -t UTF-8 <"$tmp/err" 2>/dev/null | head -n 1)"
  check "$vars: \"$got\"" [ "$got" = "$want" ]
done
finish

# Fonts missing, or not the ones the table names first: what each program says, in which language
# and in which charset.
. "$(dirname "$0")/common.sh"
start_x
dejavu_only "$tmp/dejavu.conf"

# No face for Han characters: one line naming the package to install, and none naming a face.
for p in "${programs[@]}"; do
  if try_launch FONTCONFIG_FILE="$tmp/dejavu.conf" "$bindir/$p"; then
    check "$p without a Chinese font: one line naming fonts-noto-cjk ($(own_lines "$tmp/app.err" | head -n 3 | tr '\n' '|'))" \
      eval '[ "$(own_lines "$tmp/app.err" | wc -l)" -eq 1 ] && own_lines "$tmp/app.err" | grep -q "^$p: .*install fonts-noto-cjk"'
  else
    check "$p without a Chinese font: comes up" false
  fi
  stop_app
done

# Chinese faces there, but not the ones the table names first: 宋体 maps to WenQuanYi Zen Hei,
# which zh_CN lists under its Chinese name; nothing is missing and nothing is said.
sed 's|</fontconfig>|<dir>/usr/share/fonts/truetype/wqy</dir></fontconfig>|; s|fontcache-dejavu|fontcache-wqy|' "$tmp/dejavu.conf" >"$tmp/wqy.conf"
if try_launch LC_ALL=zh_CN.UTF-8 FONTCONFIG_FILE="$tmp/wqy.conf" "$bindir/mouthclock"; then
  check "mouthclock with WenQuanYi only, under zh_CN: no false \"not installed\" ($(own_lines "$tmp/app.err" | tr '\n' '|'))" \
    eval '[ -z "$(own_lines "$tmp/app.err")" ]'
else
  check "mouthclock with WenQuanYi only: comes up" false
fi
stop_app

# The user's language where an installed font can show it, English otherwise: with no Chinese
# face, the one line under zh_CN is in English.
if try_launch -u LANGUAGE LC_ALL=zh_CN.UTF-8 FONTCONFIG_FILE="$tmp/dejavu.conf" "$bindir/mouthclock"; then
  check "mouthclock under zh_CN without a Chinese font: the line in English ($(own_lines "$tmp/app.err" | tr '\n' '|'))" \
    eval 'own_lines "$tmp/app.err" | grep -q "^mouthclock: no font for Chinese text is installed"'
else
  check "mouthclock under zh_CN without a Chinese font: comes up" false
fi
stop_app

# Bengali digits with no Bengali face installed (Chinese and Latin ones only): one line of the
# program's naming the script and a package that has it; with the system's fonts, none (Qt's own
# word on a locale that is not generated is not the program's).
sed 's|</fontconfig>|<dir>/usr/share/fonts/opentype/noto</dir></fontconfig>|; s|fontcache-dejavu|fontcache-cjk|' "$tmp/dejavu.conf" >"$tmp/cjk.conf"
if try_launch -u LANGUAGE LC_ALL=bn_BD.UTF-8 FONTCONFIG_FILE="$tmp/cjk.conf" "$bindir/tickboard"; then
  check "tickboard under bn_BD without a Bengali face: one line naming it ($(own_lines "$tmp/app.err" | tr '\n' '|'))" \
    eval '[ "$(grep -c "^tickboard: " "$tmp/app.err")" -eq 1 ] && grep -q "^tickboard: .*Bengali.*install fonts-noto-ui-core" "$tmp/app.err"'
else
  check "tickboard under bn_BD without a Bengali face: comes up" false
fi
stop_app
if try_launch -u LANGUAGE LC_ALL=bn_BD.UTF-8 "$bindir/tickboard"; then
  check "tickboard under bn_BD with the system's fonts: nothing said ($(own_lines "$tmp/app.err" | tr '\n' '|'))" \
    eval '! grep -q "^tickboard: " "$tmp/app.err"'
else
  check "tickboard under bn_BD: comes up" false
fi
stop_app

# A GB18030 terminal gets the face names in GB18030 bytes. With AR PL UMing the only Chinese face,
# panelclock's clerical face is reported missing.
if [[ " ${programs[*]} " == *" panelclock "* ]]; then
  mkdir -p "$tmp/uming"; ln -sf /usr/share/fonts/truetype/arphic/uming.ttc "$tmp/uming/"
  sed "s|/usr/share/fonts/truetype/dejavu|$tmp/uming|; s|fontcache-dejavu|fontcache-uming|" "$tmp/dejavu.conf" >"$tmp/uming.conf"
  want="$(printf 'panelclock: font 隶书 is not installed; using AR PL UMing CN\n' | iconv -f UTF-8 -t GB18030 | od -An -tx1 | tr -d ' \n')"
  if ! locale -a | grep -qix 'zh_CN.gb18030'; then
    check "the locale zh_CN.GB18030 is installed (./dev setup makes it)" false
  elif spawn_with "" LC_ALL=zh_CN.GB18030 LANG=zh_CN.GB18030 FONTCONFIG_FILE="$tmp/uming.conf" "$bindir/panelclock"; window_up; then
    stop_app
    got="$(grep -a 'AR PL UMing CN$' "$tmp/app.err" | od -An -tx1 | tr -d ' \n')"
    check "panelclock under zh_CN.GB18030: the missing face named in GB18030 bytes" eval '[[ "$got" == *"$want"* ]]'
  else
    check "panelclock under zh_CN.GB18030: a window" false; program_report
  fi
  stop_app

  # The same missing face on a Chinese desktop, its messages not pinned to English: said in Chinese.
  if spawn_with "" LANGUAGE= LC_ALL=zh_CN.UTF-8 LANG=zh_CN.UTF-8 FONTCONFIG_FILE="$tmp/uming.conf" "$bindir/panelclock"; window_up; then
    stop_app
    check "panelclock under zh_CN: the missing face said in Chinese ($(own_lines "$tmp/app.err" | tr '\n' '|'))" \
      grep -qx 'panelclock: 未安装字体 隶书；改用 AR PL UMing CN' "$tmp/app.err"
  else
    check "panelclock under zh_CN: a window" false; program_report
  fi
  stop_app
fi
finish

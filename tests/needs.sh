# needs.sh "COMMANDS OR /FILES" COMMAND...: runs a test only where what it uses is installed; else
# says what is missing and exits 77, which ctest counts as skipped (a build root without a display
# server or window manager, say).
missing=()
for need in $1; do
  case "$need" in
    /*) [ -e "$need" ] || missing+=("$need") ;;
    python3:*) /usr/bin/python3 -c "import ${need#python3:}" 2>/dev/null || missing+=("the Python module ${need#python3:}") ;;
    lang:*) command -v fc-list >/dev/null && fc-list ":lang=${need#lang:}" family | grep -q . ||
      missing+=("a font for the language ${need#lang:}") ;;
    *) command -v "$need" >/dev/null || missing+=("$need") ;;
  esac
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "skipped: not installed: ${missing[*]}"
  exit 77
fi
shift
exec "$@"

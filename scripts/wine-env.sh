# Sourced by the run and test commands: a display (the current one, or a
# virtual one when there is none) and a Wine prefix whose programs all run
# inside one virtual Windows desktop with a taskbar, so the tray is visible.
# Usage: source scripts/wine-env.sh PREFIX_DIR
gt_prefix=$1
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPREFIX="$gt_prefix"
if [ -z "${DISPLAY:-}" ] || ! xdpyinfo >/dev/null 2>&1; then
  # Xvfb picks a free display number itself and writes it once it accepts
  # clients, so runs side by side never share a display.
  gt_display_file=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1280x720x24 -nolisten tcp 3>"$gt_display_file" >/dev/null 2>&1 &
  gt_xvfb_pid=$!
  trap 'kill $gt_xvfb_pid 2>/dev/null || true' EXIT
  for _ in $(seq 100); do [ -s "$gt_display_file" ] && break; sleep 0.1; done
  export DISPLAY=":$(tr -dc 0-9 <"$gt_display_file")"
  rm -f "$gt_display_file"
  xdpyinfo >/dev/null 2>&1 || { echo "wine-env: the virtual display did not start" >&2; return 1 2>/dev/null || exit 1; }
fi
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "wine: preparing $WINEPREFIX (about 10 s, once)"
  mkdir -p "$WINEPREFIX"
  wineboot -i >/dev/null 2>&1 || true
  wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d shell /f >/dev/null 2>&1
  wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v shell /d 1280x720 /f >/dev/null 2>&1
  wineserver -w
fi
# One wine server for the whole run, and the virtual desktop up before the
# first program needs it.
wineserver -p
wine cmd /c exit >/dev/null 2>&1 || true

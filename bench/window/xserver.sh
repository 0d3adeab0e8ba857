# Sourced by the window benchmarks: a work folder removed at exit, and an X server of our own (Xvfb,
# stopped at exit) unless $DISPLAY or SDL_VIDEODRIVER already says where windows go.
work=$(mktemp -d)
xvfb_pid=
cleanup() {
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

if [[ -z "${DISPLAY:-}" && -z "${SDL_VIDEODRIVER:-}" ]]; then
  command -v Xvfb >/dev/null || { echo "Xvfb is not installed (scripts/install-deps.sh installs it)" >&2; exit 1; }
  Xvfb -displayfd 3 -screen 0 1280x2400x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for ((t = 0; t < 100; ++t)); do [[ -s "$work/display" ]] && break; sleep 0.1; done
  [[ -s "$work/display" ]] || { echo "Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
  export DISPLAY=":$(head -n1 "$work/display")"
fi

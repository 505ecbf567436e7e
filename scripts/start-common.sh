# Shared by the start scripts (sourced, not run): the checks before a program starts, and the
# demonstration database a fresh user is given.

# require_programs SCRIPT BIN PROGRAM...: every program is built in BIN.
require_programs() {
  local script=$1 bin=$2 program
  shift 2
  for program in "$@"; do
    if [[ ! -x "$bin/$program" ]]; then
      echo "$script: $bin/$program not found; build first (scripts/build.sh)." >&2
      exit 1
    fi
  done
}

# require_display SCRIPT WHAT COMMAND...: a desktop program needs a display.
require_display() {
  local script=$1 what=$2
  shift 2
  if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
    echo "$script: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set)." >&2
    echo "  $what: run this from a graphical session," >&2
    echo "  or start a virtual one, e.g.: xvfb-run -a $*" >&2
    exit 1
  fi
}

# demo_database BIN: prints the folder of the demonstration database, created in
# ~/Quorinth-demo (QUORINTH_DEMO_DIR overrides it) unless it exists.
demo_database() {
  local demo="${QUORINTH_DEMO_DIR:-$HOME/Quorinth-demo}"
  if [[ ! -e "$demo/Quorinth.mdb" ]]; then
    "$1/quorinthctl" demo "$demo" >&2
  fi
  echo "$demo"
}

#!/usr/bin/env bash
# Installs the Debian 12 packages needed to build, run and test Quorinth.
# Usage: scripts/install-deps.sh [--test]   (--test adds what only the test suite needs)
set -euo pipefail
packages=(
  cmake ninja-build g++ pkg-config ccache
  qt6-base-dev qt6-base-dev-tools qt6-charts-dev libqt6opengl6-dev libqt6sql6-sqlite libqt6sql6-psql libpq-dev libgl-dev
  libsqlite3-dev libicu-dev sqlite3
  libbenchmark-dev
  libxlsxwriter-dev zlib1g-dev
  libqt6svg6
)
if [[ "${1:-}" == "--test" ]]; then
  # Offscreen/X11 runs, the RTF reader's fuzzing and sanitizers, word-processor interoperability,
  # and the station on a real desktop (window manager, AT-SPI, X input events, screenshots).
  # LibreOffice Calc reads the exported results back (CSV and XLSX) to check what a spreadsheet
  # program makes of them. pdftotext reads the printed test banks back. xmllint checks exported QTI
  # packages against the IMS schemas when those are beside the project. The database suites run a
  # second time on a private PostgreSQL cluster, and the station's access once more through
  # pgbouncer in front of one. The packages stage builds the Debian packages (dpkg-shlibdeps),
  # checks them with lintian and the desktop files with their validators, and the manual page is
  # checked with groff.
  packages+=(xvfb xauth x11-utils clang libclang-rt-14-dev unrtf libreoffice-writer-nogui
    libreoffice-calc-nogui openbox xdotool dbus at-spi2-core python3-pyatspi imagemagick poppler-utils
    postgresql-15 pgbouncer libxml2-utils
    dpkg-dev lintian desktop-file-utils appstream groff-base)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  SUDO=""
  [[ $(id -u) -ne 0 ]] && SUDO="sudo"
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi

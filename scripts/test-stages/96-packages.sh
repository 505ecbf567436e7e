#!/usr/bin/env bash
# The Debian packages, made by cpack from the build the earlier stages used (no second build):
# quorinth, quorinth-station and quorinth-tools, their contents listed and checked, lintian run
# on them (an error fails the stage; warnings are printed), then installed on this machine with
# apt-get, the installed quorinthctl, quorinth and tester run once (the two programs on a virtual
# desktop), and the packages removed again, also when a step fails.
# Needs root or sudo (apt-get), as scripts/install-deps.sh does.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${BUILD_DIR:-$root/build}"
SUDO=""
[[ $(id -u) -ne 0 ]] && SUDO="sudo"
packages=(quorinth quorinth-station quorinth-tools)

is_installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}
for p in "${packages[@]}"; do
  if is_installed "$p"; then
    echo "packages: $p is installed on this machine already; remove it before this stage (it removes what it installs)" >&2
    exit 1
  fi
done

out="$(mktemp -d)"
installing=0
cleanup() {
  local status=$?
  if ((installing)); then
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get remove -y "${packages[@]}" >"$out/remove.log" 2>&1 || {
      cat "$out/remove.log" >&2
      status=1
    }
    for p in "${packages[@]}"; do
      if is_installed "$p"; then
        echo "packages: $p is still installed" >&2
        status=1
      fi
    done
  fi
  rm -rf "$out"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
[[ -n "$version" ]] || { echo "packages: no project version in $build/CMakeCache.txt" >&2; exit 1; }

started=$SECONDS
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out/debs" >"$out/cpack.log" 2>&1 || {
  cat "$out/cpack.log" >&2
  exit 1
}
echo "packages: cpack made $(cd "$out/debs" && ls ./*.deb | tr '\n' ' ')in $((SECONDS - started)) s"

deb() { echo "$out/debs/$1_${version}_$(dpkg --print-architecture).deb"; }
# contains PACKAGE PATH...: each path is in the package.
contains() {
  local package="$1" listing
  shift
  listing="$(dpkg-deb -c "$(deb "$package")" | awk '{print $6}')"
  for path in "$@"; do
    grep -qxF "./$path" <<<"$listing" || { echo "packages: $package lacks /$path" >&2; return 1; }
  done
}
contains quorinth usr/bin/quorinth usr/share/applications/org.corvane.Quorinth.desktop \
  usr/share/icons/hicolor/scalable/apps/org.corvane.Quorinth.svg usr/share/metainfo/org.corvane.Quorinth.metainfo.xml \
  usr/share/quorinth/help/index.html usr/share/doc/quorinth/copyright usr/share/doc/quorinth/changelog.gz
contains quorinth-station usr/bin/tester usr/share/quorinth/Data/Quorinth.mdb \
  usr/share/applications/org.corvane.QuorinthStation.desktop \
  usr/share/icons/hicolor/scalable/apps/org.corvane.QuorinthStation.svg \
  usr/share/metainfo/org.corvane.QuorinthStation.metainfo.xml usr/share/doc/quorinth-station/copyright
contains quorinth-tools usr/bin/quorinthctl usr/share/man/man1/quorinthctl.1.gz usr/share/doc/quorinth-tools/copyright
# No file in two packages (apt would refuse to install them side by side).
doubled="$(for p in "${packages[@]}"; do dpkg-deb -c "$(deb "$p")" | awk '$1 !~ /^d/ {print $6}'; done | sort | uniq -d)"
[[ -z "$doubled" ]] || { echo "packages: files in more than one package: $doubled" >&2; exit 1; }
# A station machine installs only the station: nothing of the administrator program's libraries.
station_depends="$(dpkg-deb -f "$(deb quorinth-station)" Depends)"
for library in libqt6charts6 libqt6printsupport6 libxlsxwriter4; do
  if grep -q "$library" <<<"$station_depends"; then
    echo "packages: quorinth-station depends on $library: $station_depends" >&2
    exit 1
  fi
done
for p in "${packages[@]}"; do
  echo "== $p: $(dpkg-deb -f "$(deb "$p")" Depends)"
  dpkg-deb -c "$(deb "$p")" | awk '$1 !~ /^d/ {print "   " $3 "\t" $6}'
done

started=$SECONDS
lintian --fail-on error --tag-display-limit 0 "$out"/debs/*.deb 2>&1 | grep -v "running with root privileges" || {
  echo "packages: lintian found errors (above)" >&2
  exit 1
}
echo "packages: lintian without errors ($((SECONDS - started)) s)"

installing=1
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "$out"/debs/*.deb \
  >"$out/install.log" 2>&1 || {
  cat "$out/install.log" >&2
  exit 1
}
echo "packages: installed ${packages[*]}"
reported="$(/usr/bin/quorinthctl --version)"
[[ "$reported" == "quorinthctl $version" ]] || {
  echo "packages: /usr/bin/quorinthctl --version says '$reported', the packages are $version" >&2
  exit 1
}
man -w quorinthctl >/dev/null 2>&1 || [[ -f /usr/share/man/man1/quorinthctl.1.gz ]]
"$root/tests/desktop/run-stage.sh" "installed programs" 300 "$root/tests/desktop/installed_programs.py" \
  --work WORK --version "$version" --bin /usr/bin ${QUORINTH_PACKAGE_SHOTS:+--shots "$QUORINTH_PACKAGE_SHOTS"}

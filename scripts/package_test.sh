#!/usr/bin/env bash
# Builds the Debian packages, checks them with lintian, installs them with apt
# on this machine, checks what they put in place, removes and purges them
# again and leaves the machine as it was. Needs root, or sudo without a
# password for the steps that change the system. Ends with a PASS or FAIL
# line and a non-zero status on failure.
set -uo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export DEBIAN_FRONTEND=noninteractive

if [[ $(id -u) -eq 0 ]]; then
  as_root=()
elif sudo -n true 2>/dev/null; then
  as_root=(sudo -n)
else
  echo "package test: FAIL (needs root or sudo without a password)" >&2
  exit 1
fi
apt_get=("${as_root[@]}" apt-get -y -q -o DPkg::Lock::Timeout=600)

failures=0
check() { # check DESCRIPTION COMMAND...
  local what=$1
  shift
  if "$@" >/dev/null 2>&1; then
    echo "  ok    $what"
  else
    echo "  FAIL  $what"
    failures=$((failures + 1))
  fi
}
fail() {
  echo "package test: FAIL ($*)" >&2
  exit 1
}
# Whether dpkg knows PACKAGE: installed, or removed with its conffiles kept.
known_to_dpkg() {
  local status
  status=$(dpkg-query -W -f='${db:Status-Status}' "$1" 2>/dev/null) &&
    [[ "$status" != not-installed ]]
}

# The machine must not have the packages, their user or their folder yet:
# the test removes all of them at its end.
for p in velta veltsrv; do
  known_to_dpkg "$p" && fail "$p is already on this machine; purge it first"
done
getent passwd velta >/dev/null && fail "the user velta already exists"
getent group velta >/dev/null && fail "the group velta already exists"
[[ -e /srv/velta ]] && fail "/srv/velta already exists"
packages_before=$(dpkg-query -W -f='${db:Status-Status} ${Package}:${Architecture}\n' |
  awk '$1 == "installed" { print $2 }' | sort)

# Whatever happens, the packages, the test's file and any package that the
# install pulled in go again.
restore() {
  for p in velta veltsrv; do
    known_to_dpkg "$p" && "${apt_get[@]}" purge velta veltsrv >/dev/null 2>&1
  done
  # The machine had neither the user nor the folder before the test.
  getent passwd velta >/dev/null && "${as_root[@]}" userdel velta
  getent group velta >/dev/null && "${as_root[@]}" groupdel velta
  "${as_root[@]}" rm -f /srv/velta/velta.lst
  [[ -d /srv/velta ]] && "${as_root[@]}" rmdir /srv/velta 2>/dev/null
  local pulled
  pulled=$(comm -13 <(echo "$packages_before") <(dpkg-query -W \
    -f='${db:Status-Status} ${Package}:${Architecture}\n' |
    awk '$1 == "installed" { print $2 }' | sort))
  if [[ -n "$pulled" ]]; then
    echo "package test: removing what the install pulled in: $pulled"
    # shellcheck disable=SC2086
    "${apt_get[@]}" purge $pulled >/dev/null
  fi
}
trap restore EXIT

build_log="$top/build/package.log"
mkdir -p "$top/build"
echo "package test: building (log: $build_log)"
if ! "$top/scripts/package.sh" >"$build_log" 2>&1; then
  tail -n 40 "$build_log"
  fail "scripts/package.sh"
fi

version=$(dpkg-parsechangelog -l "$top/packaging/debian/changelog" -S Version)
arch=$(dpkg --print-architecture)
client_deb="$top/dist/velta_${version}_${arch}.deb"
server_deb="$top/dist/veltsrv_${version}_${arch}.deb"
[[ -f "$client_deb" && -f "$server_deb" ]] || fail "no packages in dist/"

echo "package test: lintian"
lintian --fail-on error --display-level '>=warning' "$client_deb" "$server_deb" ||
  failures=$((failures + 1))

echo "package test: contents"
has() { dpkg-deb -c "$1" | awk '{ print $6 }' | grep -qx "./$2"; }
check "velta holds the program" has "$client_deb" usr/bin/velta
check "velta holds the desktop entry" \
  has "$client_deb" usr/share/applications/velta.desktop
for size in 16 22 24 32 48 64 128 256; do
  check "velta holds the ${size}x${size} icon" has "$client_deb" \
    "usr/share/icons/hicolor/${size}x${size}/apps/velta.png"
done
check "velta holds the scalable icon" \
  has "$client_deb" usr/share/icons/hicolor/scalable/apps/velta.svg
check "velta holds the help pages" \
  has "$client_deb" usr/share/doc/velta/html/index.html
check "velta holds velta(1)" has "$client_deb" usr/share/man/man1/velta.1.gz
check "veltsrv holds the server" has "$server_deb" usr/bin/veltsrv
check "veltsrv holds veltsrv(8)" \
  has "$server_deb" usr/share/man/man8/veltsrv.8.gz
check "veltsrv holds the unit" \
  has "$server_deb" lib/systemd/system/veltsrv.service
check "veltsrv holds its service options" has "$server_deb" etc/default/veltsrv
if [[ -d "$top/tools" ]]; then
  check "veltsrv holds veltactl" has "$server_deb" usr/bin/veltactl
  check "veltsrv holds veltactl(8)" \
    has "$server_deb" usr/share/man/man8/veltactl.8.gz
fi
depends_on() { dpkg-deb -f "$1" Depends | grep -q "$2"; }
check "velta depends on the Qt libraries it links" \
  depends_on "$client_deb" 'libqt6widgets6'
check "velta depends on the Qt platform plugins" \
  depends_on "$client_deb" 'qt6-qpa-plugins'
check "veltsrv depends on the libraries it links" \
  depends_on "$server_deb" 'libicu72'
check "veltsrv depends on adduser" depends_on "$server_deb" 'adduser'

echo "package test: apt install"
# Slim Debian images tell dpkg to leave out manual pages; take them in here.
# Lists too old to fetch a missing library from are refreshed once.
install_packages() {
  "${apt_get[@]}" -o 'DPkg::Options::=--path-include=/usr/share/man/*' \
    install "$client_deb" "$server_deb"
}
if ! install_packages; then
  "${apt_get[@]}" update && install_packages || fail "apt-get install"
fi

version_is() { [[ $("$1" --version 2>&1) == "$2" ]]; }
check "veltsrv --version says veltsrv $version" \
  version_is veltsrv "veltsrv $version"
check "velta --version says velta $version" version_is velta "velta $version"
check "man -w veltsrv finds veltsrv(8)" \
  test "$(man -w veltsrv)" = /usr/share/man/man8/veltsrv.8.gz
check "man -w velta finds velta(1)" \
  test "$(man -w velta)" = /usr/share/man/man1/velta.1.gz
unit=/lib/systemd/system/veltsrv.service
check "the unit is installed" test -f "$unit"
check "the unit starts the installed program" \
  grep -q '^ExecStart=/usr/bin/veltsrv --headless ' "$unit"
check "the unit is not enabled" \
  test ! -e /etc/systemd/system/multi-user.target.wants/veltsrv.service
if [[ -d /run/systemd/system ]]; then
  check "the service is not running" \
    test "$(systemctl is-active veltsrv)" != active
fi
if command -v systemd-analyze >/dev/null; then
  # Works without systemd as process 1 too: it checks the unit's syntax, its
  # program and its dependencies offline.
  if systemd-analyze verify "$unit"; then
    echo "  ok    systemd-analyze verify"
  else
    echo "  FAIL  systemd-analyze verify"
    failures=$((failures + 1))
  fi
else
  echo "  skip  systemd-analyze verify (systemd is not installed)"
fi
system_user() {
  local uid shell
  uid=$(getent passwd velta | cut -d: -f3)
  shell=$(getent passwd velta | cut -d: -f7)
  ((uid > 0 && uid < 1000)) && [[ "$shell" == /usr/sbin/nologin ]]
}
check "the system user velta exists, without a login" system_user
check "/srv/velta belongs to velta:velta, group-writable, setgid" \
  test "$(stat -c '%U:%G %a' /srv/velta)" = "velta:velta 2775"

# Data in the shared folder must outlive the purge.
printf '5,3,山田午前半休\r\n' | iconv -f UTF-8 -t CP932 |
  "${as_root[@]}" tee /srv/velta/velta.lst >/dev/null
data_sum=$(sha256sum </srv/velta/velta.lst)

echo "package test: apt remove"
"${apt_get[@]}" remove velta veltsrv || fail "apt-get remove"
check "remove takes the programs" test ! -e /usr/bin/veltsrv -a ! -e /usr/bin/velta
check "remove takes the unit" test ! -e "$unit"
check "remove keeps the service options" test -f /etc/default/veltsrv
check "remove keeps the user" getent passwd velta

echo "package test: apt purge"
"${apt_get[@]}" purge velta veltsrv || fail "apt-get purge"
check "purge forgets both packages" \
  bash -c '! dpkg-query -W velta veltsrv 2>/dev/null | grep -q .' 
check "purge takes the service options" test ! -e /etc/default/veltsrv
check "purge takes the user velta" bash -c '! getent passwd velta'
check "purge takes the group velta" bash -c '! getent group velta'
check "purge keeps the shared folder's data" \
  test "$(sha256sum </srv/velta/velta.lst 2>/dev/null)" = "$data_sum"

if ((failures > 0)); then
  echo "package test: FAIL ($failures checks failed)"
  exit 1
fi
echo "package test: PASS"

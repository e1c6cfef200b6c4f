#!/usr/bin/env bash
# Builds the Debian packages velta and veltsrv (and their debug symbols) into
# dist/, from a clean copy of the source tree with packaging/debian as its
# debian/ folder, by dpkg-buildpackage. Install them on an office machine
# with
#   sudo apt install ./dist/velta_*.deb ./dist/veltsrv_*.deb
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$top/scripts/setup.sh"

# The package version is the project's version; the changelog must say so.
project_version=$(sed -n 's/^project(velta VERSION \([0-9.]*\).*/\1/p' \
  "$top/CMakeLists.txt")
package_version=$(dpkg-parsechangelog -l "$top/packaging/debian/changelog" \
  -S Version)
if [[ "$project_version" != "$package_version" ]]; then
  echo "package: CMakeLists.txt has version $project_version," \
    "packaging/debian/changelog $package_version; add a changelog entry" >&2
  exit 1
fi

stage="$top/build/package"
source_copy="$stage/velta-$package_version"
rm -rf "$stage"
mkdir -p "$source_copy"

# Tracked and new files, never build output or the demo folder.
if git -C "$top" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git -C "$top" ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' f; do
      [[ -e "$top/$f" ]] && printf '%s\0' "$f"
    done |
    tar -C "$top" --null -T - -cf - | tar -C "$source_copy" -xf -
else
  tar -C "$top" --exclude=./build --exclude=./dist --exclude=./demo \
    --exclude=./.git -cf - . | tar -C "$source_copy" -xf -
fi
rm -rf "$source_copy/debian"
cp -a "$top/packaging/debian" "$source_copy/debian"

# debhelper points HOME elsewhere; keep ccache on its usual cache.
if command -v ccache >/dev/null && [[ -z "${CCACHE_DIR:-}" ]]; then
  CCACHE_DIR=$(ccache -k cache_dir)
  export CCACHE_DIR
fi

echo "package: building velta $package_version in $stage"
(cd "$source_copy" &&
  DEB_BUILD_OPTIONS="parallel=$(nproc) ${DEB_BUILD_OPTIONS:-}" \
    dpkg-buildpackage -b -us -uc)

dist="$top/dist"
mkdir -p "$dist"
rm -f "$dist"/velta_*.deb "$dist"/veltsrv_*.deb "$dist"/*-dbgsym_*.deb "$dist"/*-dbgsym_*.ddeb \
  "$dist"/velta_*.buildinfo "$dist"/velta_*.changes
shopt -s nullglob
built=("$stage"/*.deb "$stage"/*.ddeb "$stage"/*.buildinfo "$stage"/*.changes)
cp "${built[@]}" "$dist/"
echo "package: built into $dist:"
for f in "${built[@]}"; do echo "  $(basename "$f")"; done

#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes a release of HEAD into dist/, from a work tree without changes:
#   qifimport-VERSION.tar.gz        the source, git archive of HEAD
#   *.deb, *.buildinfo, *.changes   dpkg-buildpackage -us -uc -b of that source
#   qifimport-VERSION-windows.zip   scripts/windows.sh package
#   qifimport-VERSION.msi           the same, signed when a certificate is given
#   SHA256SUMS                      over all of them
#
#     scripts/release.sh [--dry-run]
#
# VERSION is project(qifimport VERSION ...) in CMakeLists.txt; the newest
# entry of debian/changelog must be of it. The installer is signed with
# osslsigncode when RELEASE_CERT names a PKCS#12 file and
# RELEASE_CERT_PASSWORD holds its password (set and empty for none);
# QIFIMPORT_SIGN_TIMESTAMP_URL adds a time stamp. Without them it stays
# unsigned, and the script says so.
#
# Everything is made in dist/.partial and checked there; only then does it
# replace what dist/ held, SHA256SUMS last. A failed run leaves dist/ as it
# was. The logs and the Debian build are in build/release/. The tests are not
# run (CI has run them); DEB_BUILD_OPTIONS may ask for them in the package
# build, as for scripts/package-test.sh.
#
# --dry-run makes the same checks and lists what a release would make,
# building nothing; it only notes changes in the work tree.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
. scripts/lib.sh

dry_run=""
case "${1:-}" in
  "") ;;
  --dry-run) dry_run=yes ;;
  *)
    echo "usage: scripts/release.sh [--dry-run]" >&2
    exit 2
    ;;
esac
[ $# -le 1 ] || { echo "usage: scripts/release.sh [--dry-run]" >&2; exit 2; }

started=$SECONDS
step() { echo "== release: $* ($((SECONDS - started))s)"; }
fail() { echo "release: $*" >&2; exit 1; }

# --- what the release is -----------------------------------------------------
version=$(sed -nE 's/^project\(qifimport VERSION ([0-9]+\.[0-9]+\.[0-9]+)[ )].*/\1/p' CMakeLists.txt)
[ -n "$version" ] || fail "no project(qifimport VERSION X.Y.Z ...) in CMakeLists.txt"
deb_version=$(dpkg-parsechangelog -l debian/changelog -S Version) ||
  fail "cannot read debian/changelog"
source_name=$(dpkg-parsechangelog -l debian/changelog -S Source)
[ "${deb_version%-*}" = "$version" ] ||
  fail "debian/changelog's newest entry is $deb_version, not of $version (CMakeLists.txt)"
arch=$(dpkg --print-architecture)
mapfile -t binaries < <(sed -n 's/^Package:[[:space:]]*//p' debian/control)
[ ${#binaries[@]} -gt 0 ] || fail "debian/control names no package"

tarball=qifimport-$version.tar.gz
zip=qifimport-$version-windows.zip
msi=qifimport-$version.msi
changes=${source_name}_${deb_version}_$arch.changes
made=("$tarball")
for b in "${binaries[@]}"; do made+=("${b}_${deb_version}_$arch.deb"); done
made+=("${source_name}_${deb_version}_$arch.buildinfo" "$changes" "$zip" "$msi")

# Signing is all or nothing: half the settings is a mistake, not a wish for
# an unsigned installer.
sign=""
if [ -n "${RELEASE_CERT:-}" ]; then
  [ -f "$RELEASE_CERT" ] && [ -r "$RELEASE_CERT" ] ||
    fail "RELEASE_CERT names no readable file: $RELEASE_CERT"
  [ -n "${RELEASE_CERT_PASSWORD+set}" ] ||
    fail "RELEASE_CERT is set but RELEASE_CERT_PASSWORD is not (set it empty for no password)"
  sign=yes
elif [ -n "${RELEASE_CERT_PASSWORD+set}" ]; then
  fail "RELEASE_CERT_PASSWORD is set but RELEASE_CERT is not"
fi
if [ -n "$sign" ]; then
  signing="$msi is signed with $RELEASE_CERT"
else
  signing="$msi is NOT signed: RELEASE_CERT and RELEASE_CERT_PASSWORD are not set"
fi

changed=$(git status --porcelain 2>&1) || fail "not a git work tree: $changed"
if [ -n "$changed" ]; then
  [ -n "$dry_run" ] || fail "the work tree has changes; a release is made of HEAD alone:
$changed"
  echo "note: the work tree has changes, which a release refuses"
fi

if [ -n "$dry_run" ]; then
  echo "release $version of $(git rev-parse --short HEAD) would make in dist/:"
  printf '  %s\n' "${made[@]}" SHA256SUMS
  echo "and the packages' -dbgsym files if the build makes them."
  echo "$signing"
  exit 0
fi

# --- the build ---------------------------------------------------------------
dist=$repo/dist
partial=$dist/.partial
work=$repo/build/release
mkdir -p "$dist" "$repo/build"
exec 8>"$repo/build/release.lock"
flock -n 8 || fail "another release is being made in this tree"
rm -rf "$partial" "$work"
mkdir -p "$partial" "$work"
done_ok=""
# shellcheck disable=SC2317 # run by the trap
finish() {
  rm -f "$work/password"
  if [ -z "$done_ok" ]; then
    rm -rf "$partial"
    echo "release: failed; dist/ is as it was (logs in $work)" >&2
  fi
}
trap finish EXIT

step "the source $tarball from $(git rev-parse --short HEAD)"
git archive --format=tar --prefix="qifimport-$version/" HEAD | gzip -9n >"$partial/$tarball" ||
  fail "git archive failed"

step "the Windows zip and installer (log in $work/windows.log)"
windows_env=(env -u QIFIMPORT_SIGN_PKCS12 -u QIFIMPORT_SIGN_PASSWORD_FILE)
if [ -n "$sign" ]; then
  windows_env+=(QIFIMPORT_SIGN_PKCS12="$(realpath "$RELEASE_CERT")")
  if [ -n "$RELEASE_CERT_PASSWORD" ]; then
    (umask 077 && printf '%s' "$RELEASE_CERT_PASSWORD" >"$work/password")
    windows_env+=(QIFIMPORT_SIGN_PASSWORD_FILE="$work/password")
  fi
fi
logged "$work/windows.log" 40 "${windows_env[@]}" scripts/windows.sh package ||
  fail "scripts/windows.sh package failed"
rm -f "$work/password"
cp build/windows/qifimport-windows.zip "$partial/$zip"
cp build/windows/qifimport.msi "$partial/$msi"
# A signature is there exactly when one was asked for.
if osslsigncode extract-signature -in "$partial/$msi" -out "$work/signature" >/dev/null 2>&1; then
  [ -n "$sign" ] || fail "$msi is signed, though no certificate was given"
else
  [ -z "$sign" ] || fail "$msi has no signature after signing"
fi

step "the Debian packages from $tarball (log in $work/deb.log)"
mkdir -p "$work/deb"
tar -xzf "$partial/$tarball" -C "$work/deb"
build_debs "$work/deb/qifimport-$version" "$work/deb.log" || fail "building the Debian packages failed"
[ -f "$work/deb/$changes" ] || fail "dpkg-buildpackage made no $changes"
# The .changes and every file it lists.
cp "$work/deb/$changes" "$partial/"
awk '/^Files:/ { files = 1; next } /^[^ ]/ { files = 0 } files && NF == 5 { print $5 }' \
  "$work/deb/$changes" | while IFS= read -r f; do cp "$work/deb/$f" "$partial/"; done

step "SHA256SUMS"
for f in "${made[@]}"; do [ -s "$partial/$f" ] || fail "$f was not made"; done
# The sums file is made while find runs: it is never one of the files summed.
(cd "$partial" && find . -maxdepth 1 -type f ! -name 'SHA256SUMS*' -printf '%f\n' | LC_ALL=C sort |
  xargs -d '\n' sha256sum -- >SHA256SUMS.new && mv SHA256SUMS.new SHA256SUMS &&
  sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not check"

# --- in place ----------------------------------------------------------------
# What dist/ held goes only now; SHA256SUMS comes last, so a listing with it
# is complete.
find "$dist" -mindepth 1 -maxdepth 1 ! -name .partial -exec rm -rf {} +
find "$partial" -mindepth 1 -maxdepth 1 ! -name SHA256SUMS -exec mv -t "$dist" {} +
mv "$partial/SHA256SUMS" "$dist/"
rmdir "$partial"
done_ok=yes
step "made release $version in dist/"
(cd "$dist" && ls -l)
echo "$signing"

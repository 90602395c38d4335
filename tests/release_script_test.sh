#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# What scripts/release.sh checks before it builds anything, and the list of
# what it would make, in a small clone of its own: version 9.8.7 in
# CMakeLists.txt, two packages in debian/control.
#
#     release_script_test.sh SOURCE-DIR
set -uo pipefail
source_dir=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
: >"$tmp/cert.p12"
arch=$(dpkg --print-architecture)

# make_tree DIR DEBIAN-VERSION: the files release.sh reads, committed.
make_tree() {
  mkdir -p "$1/scripts" "$1/debian"
  cp "$source_dir/scripts/release.sh" "$source_dir/scripts/lib.sh" "$1/scripts/"
  echo 'project(qifimport VERSION 9.8.7 LANGUAGES CXX)' >"$1/CMakeLists.txt"
  printf '%s\n' "qifimport ($2) unstable; urgency=medium" "" "  * A release." "" \
    " -- A Packager <packager@example.org>  Tue, 08 Dec 2026 12:00:00 +0000" >"$1/debian/changelog"
  printf '%s\n' "Source: qifimport" "" "Package: qifimport" "Architecture: any" "" \
    "Package: tallystone-standin" "Architecture: any" >"$1/debian/control"
  git -C "$1" init -q && git -C "$1" add -A &&
    git -C "$1" -c user.name=t -c user.email=t@example.org commit -qm tree
}

# name | Debian version | tree | arguments | environment | status | texts the output must hold (;)
rows=(
  "lists|9.8.7-2|clean|--dry-run||0|qifimport-9.8.7.tar.gz;qifimport_9.8.7-2_ARCH.deb;tallystone-standin_9.8.7-2_ARCH.deb;qifimport_9.8.7-2_ARCH.buildinfo;qifimport_9.8.7-2_ARCH.changes;qifimport-9.8.7-windows.zip;qifimport-9.8.7.msi;SHA256SUMS;NOT signed"
  "signs with an empty password|9.8.7-2|clean|--dry-run|RELEASE_CERT=CERT RELEASE_CERT_PASSWORD=|0|qifimport-9.8.7.msi is signed with"
  "no certificate file|9.8.7-2|clean|--dry-run|RELEASE_CERT=TMP/none.p12 RELEASE_CERT_PASSWORD=x|1|names no readable file"
  "certificate without password|9.8.7-2|clean|--dry-run|RELEASE_CERT=CERT|1|RELEASE_CERT_PASSWORD is not"
  "password without certificate|9.8.7-2|clean|--dry-run|RELEASE_CERT_PASSWORD=x|1|RELEASE_CERT is not"
  "changelog of another version|9.9.0-1|clean|--dry-run||1|9.9.0-1, not of 9.8.7"
  "changes refused|9.8.7-2|dirty|||1|a release is made of HEAD alone"
  "changes noted in a dry run|9.8.7-2|dirty|--dry-run||0|note: the work tree has changes;qifimport-9.8.7.msi"
  "unknown argument|9.8.7-2|clean|--dry||2|usage: scripts/release.sh"
  "one argument too many|9.8.7-2|clean|--dry-run extra||2|usage: scripts/release.sh"
)

failed=0
for row in "${rows[@]}"; do
  IFS='|' read -r name deb_version tree args environment status texts <<<"$row"
  dir=$tmp/${name// /-}
  make_tree "$dir" "$deb_version" >/dev/null || { echo "FAIL $name: no tree"; failed=1; continue; }
  [ "$tree" = dirty ] && echo "# changed" >>"$dir/CMakeLists.txt"
  environment=${environment//CERT=CERT/CERT=$tmp/cert.p12}
  # shellcheck disable=SC2086 # the row's words
  output=$(env -u RELEASE_CERT -u RELEASE_CERT_PASSWORD ${environment//TMP/$tmp} \
    bash "$dir/scripts/release.sh" $args 2>&1)
  got=$?
  problems=()
  [ "$got" = "$status" ] || problems+=("exit status $got, not $status")
  IFS=';' read -ra wanted <<<"${texts//ARCH/$arch}"
  for text in "${wanted[@]}"; do
    [[ $output == *"$text"* ]] || problems+=("no '$text'")
  done
  if [ ${#problems[@]} -gt 0 ]; then
    failed=1
    printf 'FAIL %s: %s\n%s\n' "$name" "${problems[*]}" "$output"
  else
    echo "ok   $name"
  fi
done
exit "$failed"

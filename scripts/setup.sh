#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages the build and the tests need, when any is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config clang-format clang-tidy
  libxml2-dev libutf8proc-dev ofx
  qt6-base-dev libglib2.0-dev libchm-dev fp-utils shared-mime-info fonts-dejavu-core
  googletest libgtest-dev libgmock-dev
  xvfb xauth xdotool
)

. "$(dirname "$0")/lib.sh"
install_missing "${packages[@]}"

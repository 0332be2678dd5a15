#!/usr/bin/env bash
# Installs the Debian packages named as arguments that are not there yet.
# Another apt or dpkg run (an unattended upgrade, a second install) is
# waited for, up to 10 minutes, rather than failed on.
set -euo pipefail
missing=()
for package in "$@"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
lock_wait=600
apt=($sudo env LC_ALL=C DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=$lock_wait)
# The option covers dpkg's locks; "update" takes the package lists' lock,
# for which apt-get does not wait: try again while another update holds it.
for ((waited = 0; ; waited += 5)); do
  if output=$("${apt[@]}" update -q 2>&1); then
    echo "$output"
    break
  fi
  if ! grep -q "Could not get lock" <<<"$output" || ((waited >= lock_wait)); then
    echo "$output" >&2
    exit 1
  fi
  ((waited > 0)) || echo "waiting for another apt-get update to finish" >&2
  sleep 5
done
"${apt[@]}" install -y -q --no-install-recommends "${missing[@]}"

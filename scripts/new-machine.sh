#!/usr/bin/env bash
# Tries the README's two commands on a new machine: a minimal Debian root made
# with debootstrap, holding nothing but what debootstrap gives and what the
# commands install themselves.
#
#   scripts/new-machine.sh 12|13 [checkout]
#
# The root is made from the Debian mirror this machine's apt already uses. A
# clean clone of the checkout's committed HEAD (this repository when not given)
# goes into it, made by the host's git, so the root needs no git of its own.
# There, as root, scripts/run.sh runs first: with no display it shows the window
# under Xvfb and saves build/lexora-uninstaller.png, which must be there, and
# its output must hold no GTK or GLib warning. Then scripts/test.sh runs. Each
# command's result and wall-clock time are printed (ctest's summary for the
# tests), and the script exits non-zero if either is red. Needs root.
#
# All that runs inside the root runs in mount and process namespaces of its
# own, which the kernel tears down with everything in them however this script
# ends: no mount made there is ever seen from the host, and no process outlives
# them. The temporary folder holding the root is removed only once nothing runs
# in those namespaces any more and the host shows no mount under it.
set -euo pipefail

usage() {
  echo "usage: $0 12|13 [checkout]" >&2
  exit 2
}

# The device nodes a new machine's /dev offers the build and the tests: name,
# type, major, minor, mode. /dev/fuse serves the tests' failing-disk double.
devices=(
  "null c 1 3 666"
  "zero c 1 5 666"
  "full c 1 7 666"
  "random c 1 8 666"
  "urandom c 1 9 666"
  "tty c 5 0 666"
  "fuse c 10 229 666"
)

# The folder inside the root that the checkout is cloned to.
clone_folder=/root/lexora-uninstaller

duration() {
  printf '%dm%02ds' $(($1 / 60)) $(($1 % 60))
}

# Prints the URI of the Debian archive that apt on this machine fetches the
# host's own release from: the first "deb" source, one-line or deb822, whose
# suites hold that release's code name itself (not its -updates or -security).
host_mirror() {
  local codename files=()
  codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  [ -n "$codename" ] || return 1
  [ ! -f /etc/apt/sources.list ] || files+=(/etc/apt/sources.list)
  for file in /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [ ! -f "$file" ] || files+=("$file")
  done
  [ ${#files[@]} -gt 0 ] || return 1
  awk -v codename="$codename" '
    function has(list, word,   n, i, parts) {
      n = split(list, parts, /[ \t]+/)
      for (i = 1; i <= n; i++) if (parts[i] == word) return 1
      return 0
    }
    function found(uri) { sub(/\/+$/, "", uri); print uri; done = 1; exit }
    # deb822: a stanza ends at a blank line or at the end of its file.
    function stanza_end() {
      if (types != "" && has(types, "deb") && has(suites, codename) && enabled != "no")
        found(uris)
      types = uris = suites = enabled = field = ""
    }
    FNR == 1 { stanza_end(); deb822 = FILENAME ~ /\.sources$/ }
    deb822 && /^[ \t]*#/ { next }
    { sub(/#.*/, "") }
    !deb822 {
      if ($1 != "deb") next
      line = $0
      sub(/^[ \t]*deb[ \t]+/, "", line)
      if (line ~ /^\[/) sub(/^\[[^]]*\][ \t]*/, "", line)
      split(line, words, /[ \t]+/)
      if (words[2] == codename) found(words[1])
      next
    }
    /^[ \t]*$/ { stanza_end(); next }
    /^[ \t]/ { value = $0; sub(/^[ \t]+/, "", value) }
    /^[^ \t]/ {
      field = tolower($0); sub(/:.*/, "", field)
      value = $0; sub(/^[^:]*:[ \t]*/, "", value)
    }
    field == "types" { types = types " " value }
    field == "uris" { uris = (uris == "" ? value : uris " " value); sub(/[ \t].*/, "", uris) }
    field == "suites" { suites = suites " " value }
    field == "enabled" { enabled = tolower(value) }
    END { if (!done) stanza_end() }
  ' "${files[@]}"
}

# ---- Inside the namespaces ----------------------------------------------------

# Mounts what a booted machine has and the build and tests use: a process list
# of these namespaces' own, /sys, and a /dev of fresh nodes, pseudo-terminals
# and shared memory. Nothing of the host is bound in, so nothing of the host is
# reachable through the root. The root is bound onto itself first: on a machine
# "/" is a mount point, and unshare --mount-proc, which the tests use, needs one.
mount_machine() {
  local root=$1 entry name type major minor mode
  mount --bind "$root" "$root"
  mount -t proc -o nosuid,nodev,noexec proc "$root/proc"
  mount -t sysfs -o ro,nosuid,nodev,noexec sysfs "$root/sys"
  mount -t tmpfs -o nosuid,mode=755 dev "$root/dev"
  for entry in "${devices[@]}"; do
    read -r name type major minor mode <<<"$entry"
    mknod -m "$mode" "$root/dev/$name" "$type" "$major" "$minor"
  done
  ln -s /proc/self/fd "$root/dev/fd"
  ln -s /proc/self/fd/0 "$root/dev/stdin"
  ln -s /proc/self/fd/1 "$root/dev/stdout"
  ln -s /proc/self/fd/2 "$root/dev/stderr"
  mkdir "$root/dev/pts" "$root/dev/shm"
  mount -t devpts -o newinstance,ptmxmode=0666,mode=0620,gid=5 devpts "$root/dev/pts"
  ln -s pts/ptmx "$root/dev/ptmx"
  mount -t tmpfs -o nosuid,nodev,mode=1777 shm "$root/dev/shm"
}

# Runs one of the README's commands in the root as root would on a new machine
# (root's login environment, no display), its output shown and kept in $2.
# Sets status and seconds.
run_in_root() {
  local root=$1 log=$2 command=$3 start
  echo
  echo "==== $command"
  start=$SECONDS
  status=0
  chroot "$root" /usr/bin/env -i HOME=/root USER=root LOGNAME=root SHELL=/bin/bash \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    /bin/bash -c 'cd "$1" && exec "$2"' root "$clone_folder" "$command" 2>&1 |
    tee "$log" || status=${PIPESTATUS[0]}
  seconds=$((SECONDS - start))
}

in_namespaces() {
  local work=$1 suite=$2 mirror=$3 checkout=$4 commit=$5
  local root=$work/root start run_status run_seconds red=0 problems=() line
  # The host's cleanup waits until no process of these namespaces is left.
  readlink /proc/self/ns/pid /proc/self/ns/mnt >"$work/namespaces"

  echo "Making a minimal Debian $suite root from $mirror (debootstrap, its log kept for a failure)"
  start=$SECONDS
  if ! debootstrap --variant=minbase "$suite" "$root" "$mirror" >"$work/debootstrap.log" 2>&1; then
    echo "debootstrap failed; the end of its log:" >&2
    tail -n 30 "$work/debootstrap.log" >&2
    return 2
  fi
  echo "debootstrap took $(duration $((SECONDS - start)))"
  # apt in the root reaches the mirror through the host's name servers.
  cp -L /etc/resolv.conf "$root/etc/resolv.conf"
  mount_machine "$root"
  git clone -q --no-hardlinks "$checkout" "$root$clone_folder"
  git -C "$root$clone_folder" checkout -q --detach "$commit"
  echo "Cloned $checkout at $commit to $clone_folder"

  run_in_root "$root" "$work/run.log" scripts/run.sh
  run_status=$status run_seconds=$seconds
  [ "$run_status" -eq 0 ] || problems+=("it exited with $run_status")
  # A PNG file begins with these eight bytes.
  [ "$(head -c 8 "$root$clone_folder/build/lexora-uninstaller.png" 2>/dev/null | od -An -tx1 | tr -d ' \n')" = \
    89504e470d0a1a0a ] || problems+=("build/lexora-uninstaller.png is missing or no PNG picture")
  while IFS= read -r line; do
    problems+=("it warned: $line")
  done < <(grep -E '(Gtk|GLib)-.*(WARNING|CRITICAL)' "$work/run.log" || true)

  run_in_root "$root" "$work/test.log" scripts/test.sh
  echo
  echo "==== Debian $suite, $commit"
  if [ ${#problems[@]} -eq 0 ]; then
    echo "run command (scripts/run.sh): pass in $(duration "$run_seconds")"
  else
    red=1
    echo "run command (scripts/run.sh): FAIL in $(duration "$run_seconds")"
    printf '    %s\n' "${problems[@]}"
    [ "$run_status" -eq 0 ] || tail -n 20 "$work/run.log" | sed 's/^/    | /'
  fi
  if [ "$status" -eq 0 ]; then
    echo "test command (scripts/test.sh): pass in $(duration "$seconds")"
  else
    red=1
    echo "test command (scripts/test.sh): FAIL (exit $status) in $(duration "$seconds")"
  fi
  # ctest's closing lines: the count, the time, and the list of failed tests.
  awk '
    /tests passed|tests failed|Total Test time/ { print "    " $0; next }
    /^The following tests FAILED:/ { failed = 1; print "    " $0; next }
    failed && /^[ \t]+[0-9]+ - / { print "    " $0; next }
    { failed = 0 }
  ' "$work/test.log" | grep . ||
    { echo "    no ctest summary; the end of its output:"; tail -n 20 "$work/test.log" | sed 's/^/    | /'; }
  return "$red"
}

if [ "${1:-}" = --in-namespaces ]; then
  shift
  in_namespaces "$@"
  exit
fi

# ---- On the host -------------------------------------------------------------

[ $# -ge 1 ] && [ $# -le 2 ] || usage
case $1 in
  12) suite=bookworm ;;
  13) suite=trixie ;;
  *) usage ;;
esac
[ "$(id -u)" -eq 0 ] || { echo "$0 needs root: debootstrap, chroot and mounts do" >&2; exit 1; }
self=$(realpath "$0")
checkout=$(realpath "${2:-$(dirname "$self")/..}")
checkout=$(git -C "$checkout" rev-parse --show-toplevel)
commit=$(git -C "$checkout" rev-parse --verify 'HEAD^{commit}')
mirror=$(host_mirror) && [ -n "$mirror" ] ||
  { echo "no Debian mirror found in /etc/apt/sources.list or /etc/apt/sources.list.d/" >&2; exit 1; }
if ! command -v debootstrap >/dev/null; then
  echo "Installing debootstrap"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends debootstrap
fi

work=$(mktemp -d -p "${TMPDIR:-/tmp}" lexora-new-machine.XXXXXX)
inside=""

# Every process whose namespace, root or working folder is one of this run's
# (one find, not a readlink for each link: a busy machine runs many processes).
# A process that ends while find looks makes find fail; what it read still counts.
processes_left() {
  local namespaces=/dev/null
  [ ! -f "$work/namespaces" ] || namespaces=$work/namespaces
  { find /proc/[0-9]*/ns/pid /proc/[0-9]*/ns/mnt /proc/[0-9]*/root /proc/[0-9]*/cwd \
    -maxdepth 0 -printf '%p %l\n' 2>/dev/null || true; } |
    awk -v work="$work" -v namespaces="$namespaces" '
      BEGIN { while ((getline line <namespaces) > 0) ours[line] }
      {
        link = $0; sub(/^[^ ]* /, "", link); split($1, path, "/")
        if (link == work || index(link, work "/") == 1 || (link != "" && link in ours)) print path[3]
      }
    ' | sort -u
}

# Ending unshare ends the namespaces' first process (--kill-child), and with it
# the kernel ends every other one there; the mounts go with the last of them.
# Only then is the folder removed, and never across a mount: were a mount
# still there, rm would reach into whatever it shows.
cleanup() {
  local status=$? left mounts
  trap '' INT TERM HUP
  if [ -n "$inside" ]; then
    kill -KILL "$inside" 2>/dev/null || true
    wait "$inside" 2>/dev/null || true
  fi
  for _ in $(seq 600); do
    left=$(processes_left)
    [ -n "$left" ] || break
    sleep 0.1
  done
  mounts=$(findmnt -rn -o TARGET | grep -E "^$work(/|$)" || true)
  if [ -n "$left" ] || [ -n "$mounts" ]; then
    echo "Left $work in place: processes ${left:-none} still run there; mounts: ${mounts:-none}" >&2
    exit 1
  fi
  rm -rf --one-file-system -- "$work"
  exit "$status"
}
trap cleanup EXIT
trap 'echo "Interrupted." >&2; exit 130' INT
trap 'echo "Ended by SIGTERM." >&2; exit 143' TERM
trap 'echo "Hung up." >&2; exit 129' HUP

# In the background, so that a signal reaches the traps at once rather than
# when the commands end; with every signal at its default there, so the tests
# inherit no ignored SIGINT. setpriv ends unshare should this script be killed.
setpriv --pdeathsig KILL env --default-signal \
  unshare --mount --pid --fork --kill-child --propagation private \
  "$BASH" "$self" --in-namespaces "$work" "$suite" "$mirror" "$checkout" "$commit" &
inside=$!
status=0
wait "$inside" || status=$?
inside=""
exit "$status"

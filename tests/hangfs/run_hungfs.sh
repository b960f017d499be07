#!/bin/sh
# Runs a test program over hangfs, a file system whose reads and listings of
# some names never return. usage: run_hungfs.sh HANGFS TEST [TEST ARGS]
#
# Everything happens in a mount namespace of its own: the mount is never
# seen outside it, and goes with it whatever happens. Inside, the file
# system's process is killed (which makes every hung call return) and the
# mount taken down when the test ends, or after WATCHDOG seconds at most.
# Skipped (exit 77) where /dev/fuse or mounting is not allowed.
#
# HANGFS_OPTIONS replaces what hangs (by default the reads of "stuck*.bmp",
# the listing of "stuck", entries listed without their type), e.g.
# "--latency-ms 200 --untyped" for a slow share.
set -u
WATCHDOG=${WATCHDOG:-150}
HANGFS_OPTIONS=${HANGFS_OPTIONS:---hang-read stuck*.bmp --hang-readdir stuck --untyped}

skip() {
    echo "SKIP: $*"
    exit 77
}

if [ "${1:-}" != --inside ]; then
    [ $# -ge 2 ] || { echo "usage: $0 HANGFS TEST [TEST ARGS]"; exit 2; }
    [ -c /dev/fuse ] || skip "no /dev/fuse on this machine"
    [ -r /dev/fuse ] && [ -w /dev/fuse ] || skip "/dev/fuse is not open to this user"
    command -v unshare >/dev/null || skip "no unshare to make a private mount namespace"
    if [ "$(id -u)" = 0 ]; then
        ns="unshare --mount --propagation private"
    else
        ns="unshare --map-root-user --mount --propagation private"
    fi
    $ns true 2>/dev/null || skip "a private mount namespace is not allowed here"
    exec $ns sh "$0" --inside "$@"
fi
shift
hangfs=$1
shift

work=$(mktemp -d "${TMPDIR:-/tmp}/hungfs.XXXXXX") || exit 1
mkdir "$work/source" "$work/mount"
daemon=
watchdog=
finish() {
    [ -n "$watchdog" ] && kill "$watchdog" 2>/dev/null
    [ -n "$daemon" ] && kill -9 "$daemon" 2>/dev/null
    umount -l "$work/mount" 2>/dev/null || fusermount3 -u -z "$work/mount" 2>/dev/null
    rm -rf "$work"
}
trap finish EXIT
trap 'exit 1' INT TERM HUP

# shellcheck disable=SC2086 # the options are words, their patterns kept
set -f
"$hangfs" $HANGFS_OPTIONS "$work/source" "$work/mount" -f \
    2>"$work/hangfs.log" &
daemon=$!
tries=0
until mountpoint -q "$work/mount"; do
    tries=$((tries + 1))
    if ! kill -0 "$daemon" 2>/dev/null || [ $tries -gt 50 ]; then
        reason=$(head -c 300 "$work/hangfs.log")
        skip "mounting a FUSE file system is not allowed here: $reason"
    fi
    sleep 0.1
done
# However the test fares, the hung calls return in the end. The watchdog
# ends with the file system's process.
(
    waited=0
    while kill -0 "$daemon" 2>/dev/null; do
        [ $waited -ge "$WATCHDOG" ] && kill -9 "$daemon"
        sleep 1
        waited=$((waited + 1))
    done
) >/dev/null 2>&1 &
watchdog=$!
set +f

HANGFS_SOURCE="$work/source" HANGFS_MOUNT="$work/mount" HANGFS_PID=$daemon "$@"

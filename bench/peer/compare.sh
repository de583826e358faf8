#!/usr/bin/env bash
# ate-appserver side by side with the Node.js peer (shared/peer-node): copies the peer into a
# work folder (shared/ is read-only), installs it as its README says, builds our release
# server, runs the peer's `compare` against it and writes the run's tables and summary into
# bench/README.md (between the markers of its section).
#
#   bench/peer/compare.sh [--rounds N] [--seconds S] [--no-pg] [--no-build] [--no-readme]
#
# Environment: PEER_SOURCE (default: shared/peer-node beside the main checkout), PEER_WORK
# (default /tmp/ate-peer: the peer's copy, its node_modules, the run's files), BUILD_JOBS
# (default 3). Ports 43001-43005 and 43500 (PostgreSQL) must be free: runs of this script on
# one machine take turns (a lock beside the work folder), and a run waits while the ports are
# taken or another comparison runs.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
rounds=5
seconds=4
pg=1
build=1
readme=1
while [ $# -gt 0 ]; do
    case "$1" in
    --rounds) rounds=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --no-pg) pg=0; shift ;;
    --no-build) build=0; shift ;;
    --no-readme) readme=0; shift ;;
    -h | --help) sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "compare.sh: unknown option $1" >&2; exit 2 ;;
    esac
done

# shared/ sits beside the main checkout (a worktree's common git folder tells where that is).
common=$(git -C "$repo" rev-parse --path-format=absolute --git-common-dir)
source_dir=${PEER_SOURCE:-$(dirname "$common")/../shared/peer-node}
if [ ! -f "$source_dir/compare" ]; then
    echo "compare.sh: no peer at $source_dir (set PEER_SOURCE to the peer-node folder)" >&2
    exit 1
fi
source_dir=$(cd "$source_dir" && pwd)
work=${PEER_WORK:-/tmp/ate-peer}
peer=$work/peer-node
mkdir -p "$work"

for tool in node npm wrk; do
    command -v "$tool" >/dev/null || { echo "compare.sh: $tool is missing (apt-get install -y nodejs npm wrk)" >&2; exit 1; }
done
node_major=$(node -p 'process.versions.node.split(".")[0]')

# One run at a time on this machine: the ports are fixed.
exec 9>"$work.lock"
if ! flock -n 9; then
    echo "compare.sh: another comparison runs; waiting for it" >&2
    flock 9
fi
# Another comparison (not run by this script) or anything else on its ports: wait for it, up to
# half an hour.
others() {
    ss -ltnH 2>/dev/null | awk '{print $4}' | grep -E ':(4300[1-5]|43500)$' || true
    pgrep -f 'peer-node/compare ' || true
}
for ((waited = 0; ; waited += 10)); do
    busy=$(others)
    [ -z "$busy" ] && break
    if [ "$waited" -ge 1800 ]; then
        echo "compare.sh: the ports stay in use (or another comparison runs): $busy" >&2
        exit 1
    fi
    [ "$waited" = 0 ] && echo "compare.sh: ports in use or another comparison running; waiting" >&2
    sleep 10
done

# The peer's copy: refreshed from the source, its installed modules kept while its lock file
# is unchanged.
mkdir -p "$peer"
if ! cmp -s "$source_dir/package-lock.json" "$peer/package-lock.json" 2>/dev/null; then
    rm -rf "$peer/node_modules"
fi
for f in "$source_dir"/*; do
    [ "$(basename "$f")" = node_modules ] && continue
    cp -r "$f" "$peer/"
done
chmod -R u+w "$peer"
addon=$peer/node_modules/better-sqlite3/build/Release/better_sqlite3.node
if [ ! -f "$addon" ] || ! (cd "$peer" && node -e 'new (require("better-sqlite3"))(":memory:").close()' 2>/dev/null); then
    echo "compare.sh: installing the peer in $peer" >&2
    (cd "$peer" && npm install --no-audit --no-fund)
    # better-sqlite3 12 (13 crashes on Node 20); it builds from source against the Debian
    # headers, since npm skips install scripts and no prebuilt binary can be fetched.
    version=$(cd "$peer" && node -p 'require("better-sqlite3/package.json").version')
    if [ "$node_major" -le 20 ] && [ "${version%%.*}" -ge 13 ]; then
        echo "compare.sh: better-sqlite3 $version does not run on Node $node_major; the peer needs 12" >&2
        exit 1
    fi
    gyp=$(npm root -g)/npm/node_modules/node-gyp/bin/node-gyp.js
    (cd "$peer/node_modules/better-sqlite3" &&
        node "$gyp" rebuild --release --nodedir=/usr -j "${BUILD_JOBS:-3}")
    (cd "$peer" && node -e 'new (require("better-sqlite3"))(":memory:").close()')
fi

if [ "$build" = 1 ]; then
    (cd "$repo" && cmake --preset release >/dev/null && ninja -C build/release -j "${BUILD_JOBS:-3}" ate-appserver)
fi
binary=$repo/build/release/bin/ate-appserver
[ -x "$binary" ] || { echo "compare.sh: no $binary (build the release preset)" >&2; exit 1; }

args=(--rounds "$rounds" --seconds "$seconds")
[ "$pg" = 1 ] || args+=(--no-pg)
out=$work/compare.out
started=$(date -u '+%Y-%m-%d %H:%M UTC')
echo "compare.sh: running the comparison (${args[*]}); its log: $work/compare.log" >&2
PERF_DIR=$work/run node "$peer/compare" "$binary" "${args[@]}" >"$out" 2>"$work/compare.log" || {
    tail -20 "$work/compare.log" >&2
    exit 1
}
cat "$out"

[ "$readme" = 1 ] || exit 0
commit=$(git -C "$repo" rev-parse --short HEAD)
dirty=$(git -C "$repo" status --porcelain --untracked-files=no | grep -q . && echo ", with uncommitted changes" || true)
section=$work/section.md
{
    echo "<!-- peer-compare:begin (written by bench/peer/compare.sh) -->"
    echo "Last run: $started, commit $commit$dirty, \`bench/peer/compare.sh ${args[*]}\`;"
    echo "Node $(node --version), $(nproc) cores ($(lscpu | sed -n 's/^Model name: *//p' | head -1))."
    echo
    cat "$out"
    echo "<!-- peer-compare:end -->"
} >"$section"
file=$repo/bench/README.md
if grep -q '^<!-- peer-compare:begin' "$file"; then
    awk -v section="$section" '
        /^<!-- peer-compare:begin/ { while ((getline line < section) > 0) print line; skip = 1; next }
        /^<!-- peer-compare:end/ { skip = 0; next }
        !skip { print }' "$file" >"$file.new"
    mv "$file.new" "$file"
else
    { echo; echo "### The last comparison with the Node.js peer"; echo; cat "$section"; } >>"$file"
fi
echo "compare.sh: bench/README.md updated" >&2

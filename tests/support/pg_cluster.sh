#!/usr/bin/env bash
# A throw-away PostgreSQL cluster for the tests and benchmarks, on a free loopback port.
#
#   pg_cluster.sh start STATE [--durable]   starts one; STATE gets "uri=...", "dir=..." lines, or
#                                           "unavailable=WHY" where PostgreSQL is not installed
#   pg_cluster.sh stop STATE                stops it and removes its folder
#
# Run as root it runs the server as the `postgres` user (initdb refuses root), in a folder under
# /tmp that user owns. Without --durable the cluster skips fsync (tests); with it, it keeps
# PostgreSQL's durable defaults (benchmarks against SQLite's own).
set -euo pipefail
action="${1:?start or stop}"
state="${2:?state file}"

stop() {
    [ -f "$state" ] || return 0
    local dir bin user
    dir="$(sed -n 's/^dir=//p' "$state")"
    bin="$(sed -n 's/^bin=//p' "$state")"
    user="$(sed -n 's/^user=//p' "$state")"
    if [ -n "$dir" ] && [ -d "$dir/data" ]; then
        as "$user" "$bin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
        rm -rf "$dir"
    fi
    rm -f "$state"
}

as() {
    local user="$1"
    shift
    if [ "$user" = "$(id -un)" ]; then
        "$@"
    elif command -v runuser >/dev/null; then
        runuser -u "$user" -- "$@"
    else
        su "$user" -s /bin/sh -c "$(printf '%q ' "$@")"
    fi
}

unavailable() {
    echo "unavailable=$1" >"$state"
    echo "PostgreSQL tests skipped: $1"
    exit 0
}

if [ "$action" = stop ]; then
    stop
    exit 0
fi
[ "$action" = start ] || { echo "usage: $0 start|stop STATE [--durable]" >&2; exit 2; }
durable="${3:-}"
stop  # one left by an interrupted run

bin="$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1 || true)"
[ -n "$bin" ] && [ -x "$bin/initdb" ] && [ -x "$bin/pg_ctl" ] ||
    unavailable "PostgreSQL is not installed (no /usr/lib/postgresql/*/bin/initdb; scripts/deps.sh --tests installs it)"
user="$(id -un)"
if [ "$(id -u)" -eq 0 ]; then
    id postgres >/dev/null 2>&1 || unavailable "running as root and there is no postgres user to run the cluster"
    user=postgres
fi

dir="$(mktemp -d /tmp/th-pg-XXXXXX)"
chmod 0755 "$dir"
[ "$user" = "$(id -un)" ] || chown "$user" "$dir"
{ echo "dir=$dir"; echo "bin=$bin"; echo "user=$user"; } >"$state"
if ! as "$user" "$bin/initdb" -D "$dir/data" -U postgres -A trust -E UTF8 --locale=C --no-sync >"$dir/initdb.log" 2>&1; then
    cat "$dir/initdb.log" >&2
    stop
    exit 1
fi
settings="-c listen_addresses=127.0.0.1 -c unix_socket_directories=$dir -c max_connections=400 -c shared_buffers=128MB"
[ "$durable" = --durable ] || settings="$settings -c fsync=off -c synchronous_commit=off -c full_page_writes=off"
for try in 1 2 3 4 5 6 7 8; do
    port=$((20000 + RANDOM % 30000))
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && continue  # taken
    if as "$user" "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 -o "$settings -c port=$port" start >/dev/null; then
        echo "uri=postgresql://postgres@127.0.0.1:$port/postgres" >>"$state"
        echo "PostgreSQL $("$bin/postgres" --version | awk '{print $3}') for the tests on 127.0.0.1:$port ($dir)"
        exit 0
    fi
done
cat "$dir/server.log" >&2 || true
stop
exit 1

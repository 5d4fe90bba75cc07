#!/bin/sh
# Plays a scenario against the distributor's availability query, served on a
# free loopback port whose address replaces @HTTP_SERVER@.
# usage: distributor_http.sh DRIVER SCENARIO
driver=$1
scenario=$2
here=$(dirname "$0")
work=$(mktemp -d "${TMPDIR:-/tmp}/velto-http-XXXXXX") || exit 1
/usr/bin/python3 "$here/../../data/http/distributor.py" "$work/asked.txt" >"$work/port" &
server=$!
tries=0
while [ ! -s "$work/port" ] && [ $tries -lt 100 ]; do
    sleep 0.1
    tries=$((tries + 1))
done
port=$(head -n 1 "$work/port")
if [ -z "$port" ]; then
    echo "the HTTP server did not start" >&2
    kill "$server" 2>/dev/null
    rm -rf "$work"
    exit 1
fi
sed "s/@HTTP_SERVER@/127.0.0.1:$port/" "$scenario" >"$work/$(basename "$scenario")"
"$driver" "$work/$(basename "$scenario")"
result=$?
kill "$server"
wait "$server" 2>/dev/null
rm -rf "$work"
exit $result

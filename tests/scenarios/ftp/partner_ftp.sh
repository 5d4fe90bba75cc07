#!/bin/sh
# Plays a scenario against a partner's FTP area: a copy of the area folder
# given, served on a free loopback port, whose address replaces @FTP_SERVER@.
# usage: partner_ftp.sh DRIVER SCENARIO AREA
driver=$1
scenario=$2
area=$3
here=$(dirname "$0")
work=$(mktemp -d "${TMPDIR:-/tmp}/velto-ftp-XXXXXX") || exit 1
cp -R "$area" "$work/area"
mkdir -p "$work/area/scambio/in" "$work/area/scambio/out"
/usr/bin/python3 "$here/../../data/ftp/partner_ftp.py" "$work/area" sede Pa55-scambio >"$work/port" &
server=$!
tries=0
while [ ! -s "$work/port" ] && [ $tries -lt 100 ]; do
    sleep 0.1
    tries=$((tries + 1))
done
port=$(head -n 1 "$work/port")
if [ -z "$port" ]; then
    echo "the FTP server did not start: is python3-pyftpdlib installed?" >&2
    kill "$server" 2>/dev/null
    rm -rf "$work"
    exit 1
fi
sed "s/@FTP_SERVER@/127.0.0.1:$port/" "$scenario" >"$work/$(basename "$scenario")"
"$driver" "$work/$(basename "$scenario")"
result=$?
kill "$server"
wait "$server" 2>/dev/null
rm -rf "$work"
exit $result

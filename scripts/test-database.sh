#!/usr/bin/env bash
# A PostgreSQL server of the tests' own, in a scratch folder, reached only through a unix
# socket in a folder of its own (no TCP).
#   scripts/test-database.sh start DIR   initdb into DIR/data, start it, make the accounts
#   scripts/test-database.sh pause DIR   stop it, its data kept
#   scripts/test-database.sh resume DIR  start it again
#   scripts/test-database.sh stop DIR    stop it and remove DIR
# The superuser "tq58" is trusted on the socket; the account "station" logs in with the
# password in DIR/station-password, made here at random. Run as root, the server runs as
# "nobody" (PostgreSQL refuses to run as root).
set -euo pipefail
action=$1
dir=$2
bindir=$(pg_config --bindir)
if [ ! -x "$bindir/initdb" ]; then
  # Debian keeps the server's programs apart from libpq-dev's pg_config.
  bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
fi
as_server() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u nobody -- "$@"
  else
    "$@"
  fi
}
server_start() {
  as_server "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
    -o "-c listen_addresses='' -c unix_socket_directories='$dir/socket' -c fsync=off -c max_connections=200" \
    start > /dev/null
}
server_stop() {
  if [ -f "$dir/data/postmaster.pid" ]; then
    as_server "$bindir/pg_ctl" -D "$dir/data" -m fast -w -t 60 stop > /dev/null || true
  fi
}

case "$action" in
  start)
    server_stop 2> /dev/null || true
    rm -rf "$dir"
    mkdir -p "$dir/socket"
    chmod 755 "$dir"
    if [ "$(id -u)" -eq 0 ]; then chown -R nobody "$dir"; fi
    as_server "$bindir/initdb" -D "$dir/data" -U tq58 -A trust -E UTF8 --locale=C.UTF-8 > "$dir/initdb.log"
    # The superuser without a password, every other account with its password.
    as_server sh -c "printf 'local all tq58 trust\nlocal all all scram-sha-256\n' > '$dir/data/pg_hba.conf'"
    server_start
    password=$(head -c 18 /dev/urandom | base64 | tr -d '/+=')
    umask 077
    printf '%s' "$password" > "$dir/station-password"
    # The password goes to the server as a variable of psql, not in the command's text.
    psql -X -q -v ON_ERROR_STOP=1 -h "$dir/socket" -U tq58 -d postgres -v password="$password" \
      <<'SQL'
CREATE ROLE station LOGIN;
\set quoted :'password'
ALTER ROLE station PASSWORD :quoted;
SQL
    ;;
  pause) server_stop ;;
  resume) server_start ;;
  stop)
    server_stop
    rm -rf "$dir"
    ;;
  *)
    echo "usage: $0 start|pause|resume|stop DIR" >&2
    exit 2
    ;;
esac

#!/usr/bin/env bash
# Starts a PostgreSQL 15 cluster of its own on 127.0.0.1 for the database tests
# (idempotent), loads the DB2 catalog fixture into a test database, writes ODBC ini
# files into $GRAVELIN_TEST_DIR and appends the variables the tests read to
# $GRAVELIN_TEST_DIR/env.sh. Runs as root (CI) or as a user allowed to use sudo.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
TEST_DIR=${GRAVELIN_TEST_DIR:-/tmp/gravelin-test-services}
PG_VERSION=15
CLUSTER=gravelin
PORT=${GRAVELIN_PG_PORT:-54329}
DB=gravelin_test
USER_NAME=gravelin
# Test-only account on a loopback server that lives as long as the machine.
PASSWORD=${GRAVELIN_PG_TEST_PASSWORD:-gravelin_test_pw}
mkdir -p "$TEST_DIR"

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
as_postgres() {
  if [ -z "$SUDO" ]; then runuser -u postgres -- "$@"; else sudo -u postgres "$@"; fi
}

if ! command -v pg_createcluster >/dev/null; then
  echo "postgres.sh: PostgreSQL is not installed (run scripts/install-deps.sh)" >&2
  exit 1
fi

if ! pg_lsclusters -h | awk '{print $1" "$2}' | grep -qx "$PG_VERSION $CLUSTER"; then
  $SUDO pg_createcluster "$PG_VERSION" "$CLUSTER" -p "$PORT" -- --auth-local=peer --auth-host=scram-sha-256 >/dev/null
fi
# Loopback only: the server never listens on an outside address.
$SUDO pg_conftool "$PG_VERSION" "$CLUSTER" remove listen_addresses
echo "listen_addresses = '127.0.0.1'" | $SUDO tee "/etc/postgresql/$PG_VERSION/$CLUSTER/conf.d/gravelin.conf" >/dev/null
if ! $SUDO pg_ctlcluster "$PG_VERSION" "$CLUSTER" status >/dev/null 2>&1; then
  $SUDO pg_ctlcluster "$PG_VERSION" "$CLUSTER" start
fi
for _ in $(seq 1 30); do
  if as_postgres psql -p "$PORT" -Atqc "select 1" >/dev/null 2>&1; then break; fi
  sleep 1
done

as_postgres psql -p "$PORT" -v ON_ERROR_STOP=1 -qAt >/dev/null <<SQL
DO \$\$ BEGIN
  IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = '$USER_NAME') THEN
    CREATE ROLE $USER_NAME LOGIN PASSWORD '$PASSWORD';
  ELSE
    ALTER ROLE $USER_NAME LOGIN PASSWORD '$PASSWORD';
  END IF;
END \$\$;
SQL
if [ -z "$(as_postgres psql -p "$PORT" -Atqc "select 1 from pg_database where datname='$DB'")" ]; then
  as_postgres createdb -p "$PORT" -O "$USER_NAME" "$DB"
fi
PGOPTIONS="-c client_min_messages=warning" as_postgres psql -p "$PORT" -d "$DB" -v ON_ERROR_STOP=1 -q -f - <"$ROOT/scripts/services/postgres-fixture.sql" >/dev/null
as_postgres psql -p "$PORT" -d "$DB" -v ON_ERROR_STOP=1 -qc \
  "GRANT ALL ON SCHEMA public TO $USER_NAME; ALTER DATABASE $DB OWNER TO $USER_NAME" >/dev/null

cat >"$TEST_DIR/odbcinst.ini" <<INI
[PostgreSQL Unicode]
Description=PostgreSQL ODBC driver (Unicode version)
Driver=psqlodbcw.so
UsageCount=1

[SQLite3]
Description=SQLite3 ODBC Driver
Driver=libsqlite3odbc.so
UsageCount=1
INI
cat >"$TEST_DIR/odbc.ini" <<INI
[gravelin_pg]
Description=DB2Gravelin test database
Driver=PostgreSQL Unicode
Servername=127.0.0.1
Port=$PORT
Database=$DB
UseDeclareFetch=1
Fetch=100
ByteaAsLongVarBinary=1
TextAsLongVarchar=1
MaxLongVarcharSize=0
INI

cat >>"$TEST_DIR/env.sh" <<ENV
export ODBCINI="$TEST_DIR/odbc.ini"
export ODBCSYSINI="$TEST_DIR"
export GRAVELIN_PG_DSN=gravelin_pg
export GRAVELIN_PG_USER=$USER_NAME
export GRAVELIN_PG_PASSWORD=$PASSWORD
export GRAVELIN_PG_HOST=127.0.0.1
export GRAVELIN_PG_PORT=$PORT
export GRAVELIN_PG_DATABASE=$DB
ENV
echo "postgres.sh: PostgreSQL $PG_VERSION cluster '$CLUSTER' on 127.0.0.1:$PORT, database $DB"

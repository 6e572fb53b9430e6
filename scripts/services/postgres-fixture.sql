-- DB2 catalog views and LOB type names over PostgreSQL's own catalog, so that the
-- DB2 kind's catalog queries run unchanged against the test database. Idempotent.

DO $$ BEGIN
  IF NOT EXISTS (SELECT FROM pg_type WHERE typname = 'blob') THEN CREATE DOMAIN public.blob AS bytea; END IF;
  IF NOT EXISTS (SELECT FROM pg_type WHERE typname = 'clob') THEN CREATE DOMAIN public.clob AS text; END IF;
  IF NOT EXISTS (SELECT FROM pg_type WHERE typname = 'dbclob') THEN CREATE DOMAIN public.dbclob AS text; END IF;
END $$;

CREATE SCHEMA IF NOT EXISTS syscat;
CREATE SCHEMA IF NOT EXISTS sysibm;
GRANT USAGE ON SCHEMA syscat, sysibm TO PUBLIC;

CREATE OR REPLACE VIEW syscat.tables AS
SELECT n.nspname::varchar(128) AS tabschema,
       c.relname::varchar(128) AS tabname,
       (CASE c.relkind WHEN 'v' THEN 'V' WHEN 'm' THEN 'V' ELSE 'T' END)::char(1) AS type
FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
WHERE c.relkind IN ('r', 'p', 'v', 'm')
  AND n.nspname NOT IN ('pg_catalog', 'information_schema', 'pg_toast');

-- DEFAULT is a reserved word here: the column is named in capitals so that DB2's
-- own spelling, "DEFAULT" in quotation marks, finds it.
DROP VIEW IF EXISTS syscat.columns;
CREATE VIEW syscat.columns AS
SELECT n.nspname::varchar(128) AS tabschema,
       c.relname::varchar(128) AS tabname,
       a.attname::varchar(128) AS colname,
       (a.attnum - 1)::smallint AS colno,
       upper(CASE
         WHEN t.typtype = 'd' THEN t.typname
         WHEN t.typname = 'int4' THEN 'INTEGER'
         WHEN t.typname = 'int2' THEN 'SMALLINT'
         WHEN t.typname = 'int8' THEN 'BIGINT'
         WHEN t.typname = 'varchar' THEN 'VARCHAR'
         WHEN t.typname = 'bpchar' THEN 'CHARACTER'
         WHEN t.typname = 'numeric' THEN 'DECIMAL'
         WHEN t.typname = 'float8' THEN 'DOUBLE'
         WHEN t.typname = 'float4' THEN 'REAL'
         WHEN t.typname = 'bytea' THEN 'BLOB'
         WHEN t.typname = 'text' THEN 'CLOB'
         WHEN t.typname IN ('timestamp', 'timestamptz') THEN 'TIMESTAMP'
         WHEN t.typname IN ('time', 'timetz') THEN 'TIME'
         ELSE t.typname END)::varchar(128) AS typename,
       (CASE
         WHEN t.typname IN ('varchar', 'bpchar') AND a.atttypmod > 4 THEN a.atttypmod - 4
         WHEN t.typname = 'numeric' AND a.atttypmod > 4 THEN ((a.atttypmod - 4) >> 16) & 65535
         WHEN a.attlen > 0 THEN a.attlen
         ELSE 0 END)::integer AS length,
       (CASE WHEN t.typname = 'numeric' AND a.atttypmod > 4 THEN (a.atttypmod - 4) & 65535 ELSE 0 END)::smallint AS scale,
       (CASE WHEN a.attnotnull THEN 'N' ELSE 'Y' END)::char(1) AS nulls,
       (CASE WHEN a.attidentity <> '' THEN NULL ELSE pg_get_expr(d.adbin, d.adrelid) END)::varchar(254) AS "DEFAULT",
       (SELECT k.pos::smallint
          FROM pg_constraint pk, unnest(pk.conkey) WITH ORDINALITY AS k(attnum, pos)
         WHERE pk.conrelid = c.oid AND pk.contype = 'p' AND k.attnum = a.attnum) AS keyseq,
       (CASE a.attidentity WHEN 'd' THEN 'D' WHEN 'a' THEN 'A'
          ELSE CASE WHEN pg_get_expr(d.adbin, d.adrelid) LIKE 'nextval(%' THEN 'D' ELSE ' ' END END)::char(1) AS generated
FROM pg_attribute a
JOIN pg_class c ON c.oid = a.attrelid
JOIN pg_namespace n ON n.oid = c.relnamespace
JOIN pg_type t ON t.oid = a.atttypid
LEFT JOIN pg_attrdef d ON d.adrelid = a.attrelid AND d.adnum = a.attnum
WHERE a.attnum > 0 AND NOT a.attisdropped AND c.relkind IN ('r', 'p', 'v', 'm')
  AND n.nspname NOT IN ('pg_catalog', 'information_schema', 'pg_toast');

CREATE OR REPLACE VIEW syscat.indexes AS
SELECT n.nspname::varchar(128) AS tabschema,
       c.relname::varchar(128) AS tabname,
       ic.relname::varchar(128) AS indname,
       (CASE WHEN i.indisprimary THEN 'P' WHEN i.indisunique THEN 'U' ELSE 'D' END)::char(1) AS uniquerule,
       (SELECT string_agg((CASE WHEN (i.indoption[k.pos - 1] & 1) = 1 THEN '-' ELSE '+' END) || a.attname, ''
                          ORDER BY k.pos)
          FROM unnest(i.indkey) WITH ORDINALITY AS k(attnum, pos)
          JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum = k.attnum)::varchar(640) AS colnames,
       (row_number() OVER (PARTITION BY c.oid ORDER BY ic.oid))::smallint AS iid
FROM pg_index i
JOIN pg_class c ON c.oid = i.indrelid
JOIN pg_class ic ON ic.oid = i.indexrelid
JOIN pg_namespace n ON n.oid = c.relnamespace
WHERE n.nspname NOT IN ('pg_catalog', 'information_schema', 'pg_toast');

CREATE OR REPLACE VIEW sysibm.sysschemata AS
SELECT nspname::varchar(128) AS name, pg_get_userbyid(nspowner)::varchar(128) AS owner
FROM pg_namespace
WHERE nspname NOT LIKE 'pg\_%' AND nspname <> 'information_schema';

CREATE OR REPLACE VIEW sysibm.sysdummy1 AS SELECT 'Y'::char(1) AS ibmreqd;

-- DB2's value of the identity column of the session's latest insert: here the
-- value the session's sequences gave last, null before any.
CREATE OR REPLACE FUNCTION public.identity_val_local() RETURNS bigint LANGUAGE plpgsql AS $$
BEGIN
  RETURN lastval();
EXCEPTION WHEN object_not_in_prerequisite_state THEN
  RETURN NULL;
END $$;

CREATE OR REPLACE VIEW sysibm.sysversions AS
SELECT 11050800::integer AS versionnumber,
       current_setting('server_version')::varchar(64) AS versiontext;

GRANT SELECT ON ALL TABLES IN SCHEMA syscat, sysibm TO PUBLIC;

-- psqlODBC asks the server for the type of a binary parameter and refuses anything
-- but bytea (a domain over bytea included: "Could not convert binary other than LO
-- type"). Columns declared blob therefore become bytea when a table is created or
-- altered; the catalog views above still call them BLOB.
CREATE OR REPLACE FUNCTION public.gravelin_blob_as_bytea() RETURNS event_trigger
LANGUAGE plpgsql AS $$
DECLARE
  cmd record;
  col record;
BEGIN
  FOR cmd IN SELECT objid FROM pg_event_trigger_ddl_commands() WHERE object_type = 'table' LOOP
    FOR col IN SELECT a.attname FROM pg_attribute a
               WHERE a.attrelid = cmd.objid AND a.atttypid = 'public.blob'::regtype AND NOT a.attisdropped LOOP
      EXECUTE format('ALTER TABLE %s ALTER COLUMN %I TYPE bytea', cmd.objid::regclass, col.attname);
    END LOOP;
  END LOOP;
END $$;
DROP EVENT TRIGGER IF EXISTS gravelin_blob_as_bytea;
CREATE EVENT TRIGGER gravelin_blob_as_bytea ON ddl_command_end WHEN TAG IN ('CREATE TABLE', 'ALTER TABLE')
  EXECUTE FUNCTION public.gravelin_blob_as_bytea();

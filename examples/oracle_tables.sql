-- The tables of the Oracle examples in a database of the OCI stand-in (a
-- SQLite file): demo_items, which oracle_read.xml reads, and items, which
-- oracle_write.xml fills with sample.csv. The stand-in's login table
-- oci_users (name, password) goes beside them:
--   sqlite3 demo.db < oracle_tables.sql
--   sqlite3 demo.db "CREATE TABLE oci_users (name TEXT PRIMARY KEY, password TEXT);
--                    INSERT INTO oci_users VALUES ('me', 'my-secret')"
CREATE TABLE demo_items (
  id NUMBER(10) PRIMARY KEY, name VARCHAR2(40), price NUMBER(10,2), amount BINARY_DOUBLE,
  born DATE, updated TIMESTAMP, code RAW(4)
);
INSERT INTO demo_items VALUES
  (1, 'Anvil', 129.90, 12.5, '1987-03-14 00:00:00', '2024-05-01 08:30:00', X'0AFF'),
  (2, 'Rocket skates', 1499.00, 1.25, '1999-12-31 00:00:00', '2024-05-02 17:45:10.250', X'CAFE'),
  (3, 'Tunnel paint', 8.75, 300, '2041-06-01 00:00:00', '2024-05-03 23:59:59', NULL),
  (4, 'Grüße', NULL, NULL, NULL, NULL, NULL);
-- upsertOCI quotes the input's column names (the CSV's id, name, ...), and a
-- quoted name matches exactly: the columns are created with those names.
CREATE TABLE items ("id" NUMBER(10) PRIMARY KEY, "name" VARCHAR2(40), "price" NUMBER(10,2), "note" VARCHAR2(40));

-- The PostgreSQL tables of the examples: demo_items, which postgres_read.xml
-- and clickhouse_copy.xml read, and items, which postgres_write.xml fills
-- with sample.csv.
--   psql -X -v ON_ERROR_STOP=1 -f examples/postgres_tables.sql
CREATE TABLE demo_items (
  id int4 PRIMARY KEY,
  name text,
  price numeric(10, 2),
  amount float8,
  born date,
  updated timestamp,
  active bool
);
INSERT INTO demo_items VALUES
  (1, 'Anvil', 129.90, 12.5, '1987-03-14', '2024-05-01 08:30:00', true),
  (2, 'Rocket skates', 1499.00, 1.25, '1999-12-31', '2024-05-02 17:45:10', false),
  (3, 'Tunnel paint', 8.75, 300, '2041-06-01', '2024-05-03 23:59:59', true),
  (4, 'Grüße', NULL, NULL, NULL, NULL, NULL);
CREATE TABLE items (id int PRIMARY KEY, name text, price float8, note text);

-- The ClickHouse tables of the examples: demo_items, which
-- clickhouse_copy.xml fills and clickhouse_read.xml reads, and items, which
-- clickhouse_write.xml fills with sample.csv. ClickHouse's HTTP interface
-- takes one statement a request: send each statement of this file on its
-- own, e.g. curl --data-binary 'CREATE TABLE ...' "$CH_URL/".
CREATE TABLE demo_items (
  id Int32,
  name Nullable(String),
  price Nullable(Float64),
  amount Nullable(Float64),
  born Nullable(Date),
  updated Nullable(DateTime),
  active Nullable(String)
) ENGINE = MergeTree ORDER BY id;
CREATE TABLE items (
  id UInt32,
  name String,
  price Nullable(Float64),
  note Nullable(String)
) ENGINE = MergeTree ORDER BY id;

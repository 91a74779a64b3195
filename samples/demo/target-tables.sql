-- Target tables of the demo project; the unique keys match the uniqueness rules of
-- rules/db-constraints-rules.lvb, which the upserts' ON CONFLICT clauses name.
CREATE TABLE IF NOT EXISTS tender (
  guid TEXT, number TEXT, publish_date TEXT, year INTEGER, buyer_name TEXT, buyer_inn TEXT,
  UNIQUE (number)
);
CREATE TABLE IF NOT EXISTS lots (
  number TEXT, notice_guid TEXT, lot_number INTEGER, lot_title TEXT, max_price REAL,
  UNIQUE (number, lot_number)
);
CREATE TABLE IF NOT EXISTS items (
  lot_number INTEGER, item_number INTEGER, number TEXT, item_code TEXT, item_unit TEXT,
  name TEXT, quantity INTEGER, price REAL, is_drug INTEGER,
  UNIQUE (number, lot_number, item_number)
);

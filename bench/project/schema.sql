-- Target tables of the benchmark project; the keys are those of db-constraints-rules.lvb.
CREATE TABLE notice (
  id TEXT, number TEXT PRIMARY KEY, publish_date TEXT, href TEXT, doc_type TEXT,
  purchase_code TEXT, placing_way TEXT, buyer_reg_num TEXT, buyer_name TEXT, buyer_inn TEXT,
  post_code TEXT, city TEXT, street TEXT, object_name TEXT, object_okpd2 TEXT,
  max_price DOUBLE PRECISION, currency TEXT);
CREATE TABLE lots (
  number TEXT, lot_id TEXT, lot_number INTEGER, lot_name TEXT, lot_max_price DOUBLE PRECISION,
  lot_currency TEXT, PRIMARY KEY (number, lot_number));
CREATE TABLE items (
  item_number INTEGER, number TEXT, item_code TEXT, unit TEXT, item_name TEXT, item_okpd2 TEXT,
  quantity INTEGER, price DOUBLE PRECISION, item_sum DOUBLE PRECISION, is_drug BOOLEAN,
  PRIMARY KEY (number, item_code));
CREATE TABLE entities (
  item_number INTEGER, number TEXT, role TEXT, entity_inn TEXT, entity_name TEXT,
  award_lot INTEGER, award_amount DOUBLE PRECISION, award_date TEXT,
  PRIMARY KEY (number, item_number));

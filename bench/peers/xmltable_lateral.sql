-- The rows of the benchmark project with nested XMLTABLEs joined by LATERAL (each lot's
-- fragment is passed on to the table of its items).
\ir xmltable_load.sql
CREATE TEMP TABLE lot_docs AS
SELECT n.number, l.* FROM doc,
  XMLTABLE(XMLNAMESPACES('http://lorvane.example/export/1' AS e), '/e:export/e:notice' PASSING x
    COLUMNS number text PATH 'e:number', lots xml PATH 'e:lots', entities xml PATH 'e:entities') n,
  LATERAL XMLTABLE(XMLNAMESPACES('http://lorvane.example/export/1' AS e), '/e:lots/e:lot' PASSING n.lots
    COLUMNS lot xml PATH '.', lot_id text PATH '@id', lot_number int PATH 'e:lotNumber',
    lot_name text PATH 'e:lotName', lot_max_price double precision PATH 'e:maxPrice',
    lot_currency text PATH 'e:currency') l;
INSERT INTO xt.lots SELECT number, lot_id, lot_number, lot_name, lot_max_price, lot_currency FROM lot_docs;
INSERT INTO xt.items
SELECT i.item_number, d.number, i.item_code, i.unit, i.item_name, i.item_okpd2, i.quantity, i.price,
       i.item_sum, i.is_drug
FROM lot_docs d, LATERAL XMLTABLE(XMLNAMESPACES('http://lorvane.example/export/1' AS e),
  '/e:lot/e:items/e:item' PASSING d.lot COLUMNS
  item_number FOR ORDINALITY, item_code text PATH '@code', unit text PATH '@unit',
  item_name text PATH 'e:name', item_okpd2 text PATH 'e:okpd2', quantity int PATH 'e:quantity',
  price double precision PATH 'e:price', item_sum double precision PATH 'e:sum',
  is_drug boolean PATH 'e:isDrug') i;
INSERT INTO xt.entities
SELECT t.item_number, n.number, t.role, t.entity_inn, t.entity_name, t.award_lot, t.award_amount, t.award_date
FROM doc,
  XMLTABLE(XMLNAMESPACES('http://lorvane.example/export/1' AS e), '/e:export/e:notice' PASSING x
    COLUMNS number text PATH 'e:number', entities xml PATH 'e:entities') n,
  LATERAL XMLTABLE(XMLNAMESPACES('http://lorvane.example/export/1' AS e), '/e:entities/e:entity'
    PASSING n.entities COLUMNS item_number FOR ORDINALITY, role text PATH '@role',
    entity_inn text PATH 'e:inn', entity_name text PATH 'e:fullName',
    award_lot int PATH 'e:awards/e:award/e:lotNumber',
    award_amount double precision PATH 'e:awards/e:award/e:amount',
    award_date text PATH 'e:awards/e:award/e:date') t;

-- The rows of the benchmark project with one flat XMLTABLE per table (parents by ../ paths).
\ir xmltable_load.sql
INSERT INTO xt.lots
SELECT l.* FROM doc, XMLTABLE(XMLNAMESPACES('http://lorvane.example/export/1' AS e),
  '/e:export/e:notice/e:lots/e:lot' PASSING x COLUMNS
  number text PATH '../../e:number', lot_id text PATH '@id', lot_number int PATH 'e:lotNumber',
  lot_name text PATH 'e:lotName', lot_max_price double precision PATH 'e:maxPrice',
  lot_currency text PATH 'e:currency') l;
INSERT INTO xt.items
SELECT i.* FROM doc, XMLTABLE(XMLNAMESPACES('http://lorvane.example/export/1' AS e),
  '/e:export/e:notice/e:lots/e:lot/e:items/e:item' PASSING x COLUMNS
  item_number int PATH 'count(preceding-sibling::e:item) + 1', number text PATH '../../../../e:number',
  item_code text PATH '@code', unit text PATH '@unit', item_name text PATH 'e:name',
  item_okpd2 text PATH 'e:okpd2', quantity int PATH 'e:quantity', price double precision PATH 'e:price',
  item_sum double precision PATH 'e:sum', is_drug boolean PATH 'e:isDrug') i;
INSERT INTO xt.entities
SELECT t.* FROM doc, XMLTABLE(XMLNAMESPACES('http://lorvane.example/export/1' AS e),
  '/e:export/e:notice/e:entities/e:entity' PASSING x COLUMNS
  item_number FOR ORDINALITY, number text PATH '../../e:number', role text PATH '@role',
  entity_inn text PATH 'e:inn', entity_name text PATH 'e:fullName',
  award_lot int PATH 'e:awards/e:award/e:lotNumber',
  award_amount double precision PATH 'e:awards/e:award/e:amount',
  award_date text PATH 'e:awards/e:award/e:date') t;

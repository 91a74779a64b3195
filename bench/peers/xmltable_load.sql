-- Loads one document (psql variable :file, read by the client) into the temporary table doc.
\set ON_ERROR_STOP on
\lo_import :file
\set doc_oid :LASTOID
CREATE TEMP TABLE doc AS SELECT convert_from(lo_get(:doc_oid), 'UTF8')::xml AS x;
SELECT lo_unlink(:doc_oid) \g /dev/null
TRUNCATE xt.notice, xt.lots, xt.items, xt.entities;
INSERT INTO xt.notice
SELECT upper(gen_random_uuid()::text), n.number, n.publish_date, n.href,
       CASE WHEN lower(n.doc_type) = 'ea44' THEN 'electronic-auction' ELSE n.doc_type END,
       n.purchase_code, n.placing_way, n.buyer_reg_num, n.buyer_name, n.buyer_inn, n.post_code,
       n.city, n.street, n.object_name, n.object_okpd2, n.max_price, n.currency
FROM doc, XMLTABLE(XMLNAMESPACES('http://lorvane.example/export/1' AS e, 'http://lorvane.example/types/1' AS t),
  '/e:export/e:notice' PASSING x COLUMNS
  number text PATH 'e:number', publish_date text PATH 'e:publishDate', href text PATH 'e:href',
  doc_type text PATH 'e:header/e:docType', purchase_code text PATH 'e:header/e:purchaseCode',
  placing_way text PATH 'e:header/e:placingWay', buyer_reg_num text PATH 't:buyer/e:regNum',
  buyer_name text PATH 't:buyer/e:fullName', buyer_inn text PATH 't:buyer/e:inn',
  post_code text PATH 't:buyer/e:address/e:postCode', city text PATH 't:buyer/e:address/e:city',
  street text PATH 't:buyer/e:address/e:street', object_name text PATH 'e:object/e:name',
  object_okpd2 text PATH 'e:object/e:okpd2', max_price double precision PATH 'e:object/e:maxPrice',
  currency text PATH 'e:object/e:currency') n;

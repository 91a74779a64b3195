#!/usr/bin/python3
"""Peer: what a user would write with iterparse to get the benchmark project's rows.

Streams one notice with ElementTree (--impl et) or lxml (--impl lxml), builds the rows of the
four tables (notice, lots, items, entities) with the same numbering and injected notice number
as the project, and writes them as INSERT text. With --tsv DIR it also writes one
tab-separated file per table (\\N for NULL), the input of the database ceilings.

Usage: rows_iterparse.py --impl et|lxml --out OUT.sql [--tsv DIR] FILE|@LIST...
"""
import argparse
import os
import sys
import uuid

COLUMNS = {
    "notice": ["id", "number", "publish_date", "href", "doc_type", "purchase_code",
               "placing_way", "buyer_reg_num", "buyer_name", "buyer_inn", "post_code", "city",
               "street", "object_name", "object_okpd2", "max_price", "currency"],
    "lots": ["number", "lot_id", "lot_number", "lot_name", "lot_max_price", "lot_currency"],
    "items": ["item_number", "number", "item_code", "unit", "item_name", "item_okpd2",
              "quantity", "price", "item_sum", "is_drug"],
    "entities": ["item_number", "number", "role", "entity_inn", "entity_name", "award_lot",
                 "award_amount", "award_date"],
}


def local(tag):
    return tag.rpartition("}")[2]


def child_texts(elem):
    return {local(c.tag): (c.text or "").strip() for c in elem}


def to_int(text):
    try:
        return int(float(text))
    except ValueError:
        return None


def to_float(text):
    try:
        return float(text)
    except ValueError:
        return None


def sql_value(v):
    if v is None:
        return "NULL"
    if isinstance(v, bool):
        return "true" if v else "false"
    if isinstance(v, (int, float)):
        return repr(v)
    return "'" + v.replace("'", "''") + "'"


def tsv_value(v):
    if v is None:
        return "\\N"
    if isinstance(v, bool):
        return "true" if v else "false"
    return str(v)


def extract(iterparse, path):
    rows = {name: [] for name in COLUMNS}
    head = {}
    number = None
    item_no = 0
    entity_no = 0
    lot_no = 0
    for event, elem in iterparse(path, events=("end",)):
        name = local(elem.tag)
        if name == "item":
            t = child_texts(elem)
            item_no += 1
            rows["items"].append([item_no, number, elem.get("code"), elem.get("unit"),
                                  t.get("name"), t.get("okpd2"), to_int(t.get("quantity", "")),
                                  to_float(t.get("price", "")), to_float(t.get("sum", "")),
                                  t.get("isDrug", "").lower() in ("true", "yes", "on")])
            elem.clear()
        elif name == "lot":
            t = child_texts(elem)
            lot_no += 1
            rows["lots"].append([number, elem.get("id"), to_int(t.get("lotNumber", "")),
                                 t.get("lotName"), to_float(t.get("maxPrice", "")),
                                 t.get("currency")])
            item_no = 0
            elem.clear()
        elif name == "entity":
            t = child_texts(elem)
            award = elem.find("./{*}awards/{*}award") if hasattr(elem, "find") else None
            a = child_texts(award) if award is not None else {}
            entity_no += 1
            rows["entities"].append([entity_no, number, elem.get("role"), t.get("inn"),
                                     t.get("fullName"), to_int(a.get("lotNumber", "")),
                                     to_float(a.get("amount", "")), a.get("date")])
            elem.clear()
        elif name in ("number", "publishDate", "href") and name not in head:
            head[name] = (elem.text or "").strip()
            if name == "number":
                number = head[name]
        elif name in ("header", "buyer", "object"):
            t = child_texts(elem)
            if name == "buyer":
                addr = elem.find("./{*}address")
                t.update(child_texts(addr) if addr is not None else {})
            head[name] = t
            elem.clear()
    h, b, o = head.get("header", {}), head.get("buyer", {}), head.get("object", {})
    doc_type = h.get("docType")
    if doc_type is not None and doc_type.lower() == "ea44":
        doc_type = "electronic-auction"
    rows["notice"].append([str(uuid.uuid4()).upper(), number, head.get("publishDate"), head.get("href"), doc_type,
                           h.get("purchaseCode"), h.get("placingWay"), b.get("regNum"),
                           b.get("fullName"), b.get("inn"), b.get("postCode"), b.get("city"),
                           b.get("street"), o.get("name"), o.get("okpd2"),
                           to_float(o.get("maxPrice", "")), o.get("currency")])
    return rows


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--impl", choices=["et", "lxml"], required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--tsv")
    ap.add_argument("files", nargs="+")
    args = ap.parse_args()
    if args.impl == "et":
        import xml.etree.ElementTree as ET
        iterparse = ET.iterparse
    else:
        from lxml import etree
        iterparse = etree.iterparse
    files = []
    for f in args.files:
        files.extend(open(f[1:]).read().split() if f.startswith("@") else [f])
    totals = {name: 0 for name in COLUMNS}
    tsv = {}
    if args.tsv:
        os.makedirs(args.tsv, exist_ok=True)
        tsv = {t: open(os.path.join(args.tsv, t + ".tsv"), "w", encoding="utf-8") for t in COLUMNS}
    with open(args.out, "w", encoding="utf-8") as out:
        for path in files:
            rows = extract(iterparse, path)
            for table, cols in COLUMNS.items():
                totals[table] += len(rows[table])
                if not rows[table]:
                    continue
                out.write("INSERT INTO %s (%s)\n VALUES " % (table, ", ".join('"%s"' % c for c in cols)))
                out.write(",\n ".join("(" + ", ".join(sql_value(v) for v in r) + ")"
                                      for r in rows[table]))
                out.write(";\n")
                if table in tsv:
                    for r in rows[table]:
                        tsv[table].write("\t".join(tsv_value(v) for v in r) + "\n")
    for f in tsv.values():
        f.close()
    print(" ".join("%s=%d" % (t, n) for t, n in totals.items()), file=sys.stderr)


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""Generates the benchmark corpus: procurement-style notices with a fixed seed.

A notice holds a header, a buyer with an address, the purchase object, lots of items (items
and lots carry attributes), the participating entities with their awards. Sizes are reached by
adding lots, so every document has the same shape and the same mix of values.

Usage: gen_corpus.py OUTDIR [--sizes 10K,1M,10M,100M] [--small N] [--seed S]
Writes OUTDIR/notice_<size>.xml and OUTDIR/small/notice_<n>.xml (about 13 KB each).
"""
import argparse
import os
import random

NS = "http://lorvane.example/export/1"
NS_TYPES = "http://lorvane.example/types/1"

CITIES = ["Москва", "Казань", "Samara", "Новосибирск", "Tula", "Пермь", "Omsk", "Voronezh"]
STREETS = ["ул. Ленина", "Main street", "пр. Мира", "Садовая ул.", "Lake road", "Школьная ул."]
WORDS = ["поставка", "supply", "оборудования", "of", "medical", "товаров", "works", "услуг",
         "канцелярских", "paper", "fuel", "топлива", "ремонт", "repair", "office", "кабеля"]
UNITS = ["pcs", "kg", "m", "l", "set", "box"]
ROLES = ["participant", "winner"]


def phrase(rng, n):
    return " ".join(rng.choice(WORDS) for _ in range(n))


def company(rng):
    # &quot; is the one entity the documents use inside text (names in quotes are common).
    return "ООО &quot;%s %s&quot;" % (rng.choice(WORDS).capitalize(), rng.randint(1, 999))


def item_xml(rng, lot_no, item_no):
    qty = rng.randint(1, 5000)
    price = rng.randint(100, 9999999) / 100.0
    return (
        '<item code="%d-%d" unit="%s">'
        "<name>%s</name><okpd2>%02d.%02d.%02d.%03d</okpd2>"
        "<quantity>%d</quantity><price>%.2f</price><sum>%.2f</sum>"
        "<isDrug>%s</isDrug></item>\n"
        % (lot_no, item_no, rng.choice(UNITS), phrase(rng, 4), rng.randint(10, 99),
           rng.randint(10, 99), rng.randint(10, 99), rng.randint(100, 999), qty, price,
           qty * price, rng.choice(["true", "false"]))
    )


def lot_xml(rng, lot_no, items):
    parts = ['<lot id="L%d">\n' % lot_no,
             "<lotNumber>%d</lotNumber><lotName>%s</lotName>" % (lot_no, phrase(rng, 6)),
             "<maxPrice>%.2f</maxPrice><currency>RUB</currency>\n<items>\n"
             % (rng.randint(1000, 99999999) / 100.0)]
    parts.extend(item_xml(rng, lot_no, i + 1) for i in range(items))
    parts.append("</items>\n</lot>\n")
    return "".join(parts)


def entity_xml(rng, n, lots):
    return (
        '<entity role="%s"><inn>%010d</inn><fullName>%s</fullName>'
        "<awards><award><lotNumber>%d</lotNumber><amount>%.2f</amount>"
        "<date>2024-%02d-%02dT12:00:00+03:00</date></award></awards></entity>\n"
        % (ROLES[n % 2], 7700000000 + n, company(rng), rng.randint(1, max(lots, 1)),
           rng.randint(1000, 99999999) / 100.0, rng.randint(1, 12), rng.randint(1, 28))
    )


def head_xml(rng, number):
    return (
        '<?xml version="1.0" encoding="UTF-8"?>\n'
        '<export xmlns="%s" xmlns:ns2="%s">\n<notice>\n'
        "<number>%019d</number><publishDate>2024-%02d-%02dT10:%02d:00+03:00</publishDate>\n"
        "<href>https://notices.example/view/%d</href>\n"
        "<header><docType>EA44</docType><purchaseCode>%d</purchaseCode>"
        "<placingWay>Электронный аукцион</placingWay></header>\n"
        "<ns2:buyer><regNum>%011d</regNum><fullName>%s</fullName><inn>%010d</inn>"
        "<address><postCode>%06d</postCode><city>%s</city><street>%s, %d</street></address>"
        "</ns2:buyer>\n"
        "<object><name>%s</name><okpd2>%02d.%02d</okpd2><maxPrice>%.2f</maxPrice>"
        "<currency>RUB</currency></object>\n"
        % (NS, NS_TYPES, number, rng.randint(1, 12), rng.randint(1, 28), rng.randint(0, 59),
           number, rng.randint(10 ** 8, 10 ** 9), rng.randint(10 ** 9, 10 ** 10), company(rng),
           rng.randint(10 ** 8, 10 ** 9), rng.randint(100000, 999999), rng.choice(CITIES),
           rng.choice(STREETS), rng.randint(1, 200), phrase(rng, 8), rng.randint(10, 99),
           rng.randint(10, 99), rng.randint(10 ** 5, 10 ** 9) / 100.0)
    )


def write_notice(path, rng, number, target_bytes, items_per_lot):
    """Writes lots until the document reaches target_bytes; returns the size written."""
    size = 0
    with open(path, "w", encoding="utf-8", newline="\n") as out:
        def put(text):
            nonlocal size
            out.write(text)
            size += len(text.encode("utf-8"))
        put(head_xml(rng, number))
        put("<lots>\n")
        lot_no = 0
        tail_estimate = 600 * 3
        while lot_no == 0 or size + tail_estimate < target_bytes:
            lot_no += 1
            put(lot_xml(rng, lot_no, items_per_lot))
        put("</lots>\n<entities>\n")
        for n in range(max(2, lot_no // 4)):
            put(entity_xml(rng, n + 1, lot_no))
        put("</entities>\n</notice>\n</export>\n")
    return size


def parse_size(text):
    units = {"K": 1000, "M": 1000 ** 2, "G": 1000 ** 3}
    text = text.strip().upper()
    if text[-1] in units:
        return int(float(text[:-1]) * units[text[-1]])
    return int(text)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("outdir")
    ap.add_argument("--sizes", default="10K,1M,10M,100M")
    ap.add_argument("--small", type=int, default=10000)
    ap.add_argument("--seed", type=int, default=20240315)
    args = ap.parse_args()
    os.makedirs(args.outdir, exist_ok=True)
    for label in args.sizes.split(","):
        rng = random.Random("%d-%s" % (args.seed, label))
        path = os.path.join(args.outdir, "notice_%s.xml" % label)
        write_notice(path, rng, 1000000 + len(label), parse_size(label), 20)
    small = os.path.join(args.outdir, "small")
    os.makedirs(small, exist_ok=True)
    rng = random.Random("%d-small" % args.seed)
    for n in range(args.small):
        # Each small file differs (its own number), so none is skipped as already parsed.
        write_notice(os.path.join(small, "notice_%05d.xml" % n), rng, 2000000 + n, 13000, 5)


if __name__ == "__main__":
    main()

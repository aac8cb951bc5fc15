#!/usr/bin/python3
"""Regenerates tests/data/pdu/*.jsonl: PDUs made and read by libgammu.

libgammu (Debian's python3-gammu) encodes and decodes SMS PDUs on its own, so
its output is an independent reference for our codec. Each line of the
output is one JSON object; the codec tests read every line and check that our
writer produces the same TPDU and our readers the same fields.

    /usr/bin/python3 tests/core/make_pdu_fixtures.py

The random source is seeded, so a rerun gives the same files; review the diff
after a libgammu upgrade.

Where the binding cannot express an option, the script sets it in gammu's
output itself and says so in the row ("patched"):
  - TP-SRR (status report request): the binding has no flag for it; the
    script sets bit 0x20 of the first octet.
Differences the tests know about (our choices, not errors):
  - an empty SMSC is "00" in our PDUs, "0181" in gammu's (both mean "use the
    modem's own"); the tests compare TPDUs, SMSC information stripped;
  - flash: gammu writes class 0 as DCS F0 (7-bit) / F4 (8-bit); we write
    10 / 14 (general data coding, class 0). UCS2 flash is 18 in both.
"""

import binascii
import datetime
import json
import os
import random

import gammu

HERE = os.path.dirname(os.path.abspath(__file__))
OUT_DIR = os.path.join(HERE, "..", "data", "pdu")

# GSM 03.38 default alphabet, septet n at index n; 0x1B (escape) is excluded
# from the pool below.
DEFAULT_ALPHABET = (
    "@\u00a3$\u00a5\u00e8\u00e9\u00f9\u00ec\u00f2\u00c7\n\u00d8\u00f8\r\u00c5\u00e5"
    "\u0394_\u03a6\u0393\u039b\u03a9\u03a0\u03a8\u03a3\u0398\u039e\x1b\u00c6\u00e6\u00df\u00c9"
    " !\"#\u00a4%&'()*+,-./0123456789:;<=>?"
    "\u00a1ABCDEFGHIJKLMNOPQRSTUVWXYZ\u00c4\u00d6\u00d1\u00dc\u00a7"
    "\u00bfabcdefghijklmnopqrstuvwxyz\u00e4\u00f6\u00f1\u00fc\u00e0"
)
EXTENSION = "\f^{}\\[~]|\u20ac"
BASE_POOL = [c for c in DEFAULT_ALPHABET if c != "\x1b"]
SEVEN_BIT_POOL = BASE_POOL + list(EXTENSION)

# libgammu writes "~" as 0001 in UCS2 text, so it is left out.
UCS2_POOL = (
    [chr(c) for c in range(0x20, 0x7E)]
    + [chr(c) for c in range(0xC0, 0x100)]
    + [chr(c) for c in range(0x410, 0x450)]           # Cyrillic
    + [chr(c) for c in range(0x4E00, 0x4E40)]         # CJK
    + ["\u20ac", "\u05d0", "\u0627"]
    + [chr(c) for c in (0x1F600, 0x1F680, 0x1F44D, 0x10348)]  # surrogate pairs
)

SMSCS = ["", "+49171234567", "+447785016005", "0171234567"]
VALIDITIES = {"3D": 0xA9, "1W": 0xAD, "12H": 0x8F, "Max": 0xFF}

rng = random.Random(20261212)


def septets(text):
    return sum(2 if c in EXTENSION else 1 for c in text)


def utf16_units(text):
    return sum(2 if ord(c) > 0xFFFF else 1 for c in text)


def random_number():
    kind = rng.choice(["international", "national", "odd"])
    if kind == "international":
        return "+" + str(rng.randint(1, 9)) + "".join(rng.choice("0123456789") for _ in range(rng.randint(9, 13)))
    if kind == "national":
        # Not "00": libgammu rewrites that prefix as international.
        return "0" + rng.choice("123456789") + "".join(rng.choice("0123456789") for _ in range(8))
    count = rng.choice([3, 5, 7, 11])
    return rng.choice("123456789") + "".join(rng.choice("0123456789") for _ in range(count - 1))


def random_7bit_text(max_septets):
    text = ""
    target = rng.randint(1, max_septets)
    while True:
        c = rng.choice(SEVEN_BIT_POOL) if rng.random() < 0.9 else rng.choice(EXTENSION)
        if septets(text + c) > target:
            return text
        text += c


def random_ucs2_text(max_units):
    text = ""
    target = rng.randint(1, max_units)
    while True:
        c = rng.choice(UCS2_POOL)
        if utf16_units(text + c) > target:
            return text
        text += c


def split_parts(text, limit, measure):
    """Cuts text into parts of at most limit units, never inside a character."""
    parts, current = [], ""
    for c in text:
        if measure(current + c) > limit:
            parts.append(current)
            current = ""
        current += c
    if current:
        parts.append(current)
    return parts


def gammu_message(text, coding, number, smsc="", validity="3D"):
    message = gammu.EncodeSMS({"Class": -1, "Unicode": coding == 2, "Entries": [{"ID": "Text", "Buffer": "x"}]})[0]
    message["Number"] = number
    message["SMSC"] = {"Location": 0, "Number": smsc, "Validity": validity, "Format": "Text"}
    message["Coding"] = {0: "Default_No_Compression", 1: "8bit", 2: "Unicode_No_Compression"}[coding]
    message["Text"] = text
    return message


def hexu(data):
    return binascii.hexlify(data).upper().decode()


def check_round_trip(description, pdu, text, coding):
    """libgammu must read back what it wrote, else the row is no reference."""
    tpdu = bytes(pdu[pdu[0] + 1:])
    decoded = gammu.DecodePDU(binascii.unhexlify("07919471214365F7") + tpdu, SMSC=True)
    got = decoded["Text"]
    if coding == 0:
        got = got.split("\x00")[0]
    if got != text:
        raise SystemExit("libgammu does not read back its own PDU for: %s" % description)


def submit_rows():
    rows = []

    def add(description, text, coding, udh=b"", flash=False, status_request=False, reply=False, mr=0):
        number = random_number()
        smsc = rng.choice(SMSCS)
        validity = rng.choice(list(VALIDITIES))
        message = gammu_message(text, coding, number, smsc, validity)
        message["MessageReference"] = mr
        message["ReplyViaSameSMSC"] = 1 if reply else 0
        if flash:
            message["Class"] = 0
        if udh:
            message["UDH"] = {"Type": "UserUDH", "Text": udh}
        pdu = bytearray(gammu.EncodePDU(message))
        check_round_trip(description, pdu, text, coding)
        patched = []
        if status_request:
            pdu[pdu[0] + 1] |= 0x20
            patched.append("TP-SRR set in the first octet")
        row = {
            "description": description,
            "number": number,
            "smsc": smsc,
            "coding": coding,
            "flash": flash,
            "statusRequest": status_request,
            "requestReply": reply,
            "validity": VALIDITIES[validity],
            "messageRef": "%02X" % mr,
            "udh": hexu(udh),
            "gammuPdu": hexu(pdu),
        }
        if coding == 1:
            row["data8bit"] = hexu(text)
        else:
            row["text"] = text
        if patched:
            row["patched"] = patched
        rows.append(row)

    for i in range(40):
        add("7-bit single, random text with extension characters", random_7bit_text(160), 0,
            flash=i % 7 == 0, status_request=i % 3 == 0, reply=i % 5 == 0, mr=rng.randint(0, 255))
    add("7-bit exactly 160 septets", "".join(rng.choice(BASE_POOL) for _ in range(160)), 0)
    add("7-bit ending in @@", "Meet at 8@@", 0)
    add("7-bit eight septets ending in @ (last octet's 7 spare bits)", "1234567@", 0)
    for i in range(25):
        add("UCS2 single, random text with surrogate pairs", random_ucs2_text(70), 2,
            flash=i % 6 == 0, status_request=i % 2 == 0, reply=i % 4 == 0, mr=rng.randint(0, 255))
    for i in range(15):
        add("8-bit single, random octets", bytes(rng.randrange(256) for _ in range(rng.randint(1, 140))), 1,
            flash=i % 5 == 0, status_request=i % 3 == 0, mr=rng.randint(0, 255))

    # Concatenated messages: parts cut by us, header 05 00 03 ref total index.
    for n in range(6):
        text = "".join(random_7bit_text(160) for _ in range(3))
        parts = split_parts(text, 153, septets)
        ref = rng.randint(1, 252)
        for i, part in enumerate(parts):
            add("7-bit part %d of %d of a concatenated message" % (i + 1, len(parts)), part, 0,
                udh=bytes([5, 0, 3, ref, len(parts), i + 1]), status_request=n % 2 == 0, mr=ref)
    for n in range(4):
        text = "".join(random_ucs2_text(70) for _ in range(3))
        parts = split_parts(text, 67, utf16_units)
        ref = rng.randint(1, 252)
        for i, part in enumerate(parts):
            add("UCS2 part %d of %d of a concatenated message" % (i + 1, len(parts)), part, 2,
                udh=bytes([5, 0, 3, ref, len(parts), i + 1]), status_request=n % 2 == 1, mr=ref)
    for n in range(2):
        data = bytes(rng.randrange(256) for _ in range(300))
        parts = [data[i:i + 134] for i in range(0, len(data), 134)]
        ref = rng.randint(1, 252)
        for i, part in enumerate(parts):
            add("8-bit part %d of %d of a concatenated message" % (i + 1, len(parts)), part, 1,
                udh=bytes([5, 0, 3, ref, len(parts), i + 1]), mr=ref)
    # Headers of 4 to 7 octets put 3, 2, 1 and 0 fill bits before the text.
    # (libgammu 1.42 misplaces text after headers of 9 octets and more, in
    # both directions, so those are hand-written cases of the tests.)
    add("7-bit with a 4-octet header (IEI 70), 3 fill bits", "Four octets of header", 0,
        udh=bytes([3, 0x70, 1, 0]))
    add("7-bit with a 5-octet header (8-bit ports), 2 fill bits", "Five octets of header", 0,
        udh=bytes([4, 4, 2, 0x10, 0x20]))
    add("7-bit with a 7-octet header (16-bit ports), no fill bits", "Seven octets of header", 0,
        udh=bytes([6, 5, 4, 0x0B, 0x84, 0x23, 0xF0]))
    add("7-bit with a 16-bit-reference concatenation header (7 octets)", "Fill bits after a 7-octet header", 0,
        udh=bytes([6, 8, 4, 0x12, 0x34, 2, 1]))
    return rows


def random_datetime():
    return datetime.datetime(rng.randint(2000, 2089), rng.randint(1, 12), rng.randint(1, 28),
                             rng.randint(0, 23), rng.randint(0, 59), rng.randint(0, 59))


def deliver_rows():
    rows = []

    def add(description, text, coding, number, udh=b"", flash=False, reply=False):
        smsc = rng.choice([s for s in SMSCS if s])
        message = gammu_message(text, coding, number, smsc)
        message["Type"] = "Deliver"
        message["DateTime"] = random_datetime()
        message["ReplyViaSameSMSC"] = 1 if reply else 0
        if flash:
            message["Class"] = 0
        if udh:
            message["UDH"] = {"Type": "UserUDH", "Text": udh}
        pdu = gammu.EncodePDU(message, "Deliver")
        decoded = gammu.DecodePDU(pdu, SMSC=True)
        coding_number = {"Default_No_Compression": 0, "8bit": 1, "Unicode_No_Compression": 2}[decoded["Coding"]]
        got_text = decoded["Text"]
        if coding == 0:
            # libgammu sizes its decoded 7-bit text by TP-UDL, so a text
            # with escape pairs comes back followed by a NUL and stray units;
            # our texts hold no NUL, so the text ends at the first one.
            got_text = got_text.split("\x00")[0]
        assert got_text == text, (description, text, got_text)
        row = {
            "description": description,
            "pdu": hexu(pdu),
            "number": decoded["Number"],
            "smsc": decoded["SMSC"]["Number"],
            "timeStamp": decoded["DateTime"].strftime("%Y-%m-%dT%H:%M:%S"),
            "coding": coding_number,
            "udh": hexu(decoded["UDH"]["Text"]),
            "flash": decoded["Class"] == 0,
        }
        if coding == 1:
            row["data8bit"] = hexu(got_text)
        else:
            row["text"] = got_text
        rows.append(row)

    for i in range(25):
        add("7-bit from a random number", random_7bit_text(160), 0, random_number(), flash=i % 8 == 0, reply=i % 6 == 0)
    # libgammu writes "@" in an alphanumeric address as 0x40 (inverted "!"),
    # so a trailing "@" sender is a hand-written case of the tests instead.
    for sender in ["Quelvo", "Bank", "InfoService", "ABC123", "Shop24"]:
        add("7-bit from the alphanumeric sender %s" % sender, random_7bit_text(40), 0, sender)
    for text in ["Hi@", "Hi@@", "1234567@", "1234567@@", "123456789012345@", "@@@@@@@@"]:
        add("7-bit ending in @ where TP-UDL says it is there: %s" % text, text, 0, random_number())
    for i in range(12):
        add("UCS2 from a random number", random_ucs2_text(70), 2, random_number(), flash=i % 5 == 0)
    for i in range(6):
        add("8-bit from a random number", bytes(rng.randrange(256) for _ in range(rng.randint(1, 140))), 1, random_number())
    for i in range(5):
        ref = rng.randint(1, 252)
        add("7-bit part %d of 5 with header" % (i + 1), random_7bit_text(153), 0, random_number(),
            udh=bytes([5, 0, 3, ref, 5, i + 1]))
        add("UCS2 part %d of 5 with header" % (i + 1), random_ucs2_text(67), 2, random_number(),
            udh=bytes([5, 0, 3, ref, 5, i + 1]))
    add("8-bit part with header", bytes(range(40)), 1, random_number(), udh=bytes([5, 0, 3, 7, 2, 2]))
    return rows


def semi_octets(digits):
    if len(digits) % 2:
        digits += "F"
    return "".join(digits[i + 1] + digits[i] for i in range(0, len(digits), 2))


def address_field(number, with_length_in_digits=True):
    digits = number[1:] if number.startswith("+") else number
    toa = "91" if number.startswith("+") else "81"
    if with_length_in_digits:
        return "%02X" % len(digits) + toa + semi_octets(digits)
    return "%02X" % ((len(digits) + 3) // 2) + toa + semi_octets(digits)


def stamp_field(when, zone_quarters):
    text = when.strftime("%y%m%d%H%M%S") + "%02d" % abs(zone_quarters)
    swapped = semi_octets(text)
    if zone_quarters < 0:
        # The sign is bit 3 of the octet: the low nibble, written last.
        swapped = swapped[:-1] + "%X" % (int(swapped[-1], 16) | 8)
    return swapped


def status_report_rows():
    rows = []
    statuses = [0, 1, 2, 32, 33, 34, 35, 48, 64, 65, 66, 67, 70, 71, 96, 97, 99, 101]
    for i in range(30):
        smsc = rng.choice([s for s in SMSCS if s])
        recipient = random_number()
        mr = rng.randint(0, 255)
        scts = random_datetime()
        dt = random_datetime()
        status = rng.choice(statuses)
        tail = rng.choice(["", "00", "0300F0", "0100", "0708000400410042"])
        first = rng.choice(["06", "02", "22"])
        pdu = (address_field(smsc, False) + first + "%02X" % mr + address_field(recipient)
               + stamp_field(scts, rng.choice([0, 4, -20, 8])) + stamp_field(dt, 4) + "%02X" % status + tail)
        decoded = gammu.DecodePDU(binascii.unhexlify(pdu), SMSC=True)
        assert decoded["Type"] == "Status_Report"
        rows.append({
            "description": "status report %d, status %d, tail %s" % (i, status, tail or "none"),
            "pdu": pdu,
            "smsc": decoded["SMSC"]["Number"],
            "number": decoded["Number"],
            "messageRef": "%02X" % decoded["MessageReference"],
            "serviceCentreTime": decoded["DateTime"].strftime("%Y-%m-%dT%H:%M:%S"),
            "dischargeTime": decoded["SMSCDateTime"].strftime("%Y-%m-%dT%H:%M:%S"),
            "status": decoded["DeliveryStatus"],
        })
    return rows


def write(name, rows):
    os.makedirs(OUT_DIR, exist_ok=True)
    path = os.path.join(OUT_DIR, name)
    with open(path, "w", encoding="ascii") as out:
        for row in rows:
            out.write(json.dumps(row, ensure_ascii=True, sort_keys=False) + "\n")
    print("%s: %d rows" % (os.path.relpath(path), len(rows)))


if __name__ == "__main__":
    write("submit.jsonl", submit_rows())
    write("deliver.jsonl", deliver_rows())
    write("status_report.jsonl", status_report_rows())

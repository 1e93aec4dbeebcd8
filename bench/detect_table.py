#!/usr/bin/env python3
"""How often `zorva-lines --detect` finds the encoding, beside uchardet.

usage: bench/detect_table.py ZORVA_LINES ZORVA_MAKE_BOOK [WORKDIR]
Writes the samples into WORKDIR (a temporary folder by default), runs both
detectors on each and prints a Markdown table. uchardet is optional.
"""
import os
import random
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "detect_samples")
ENCODINGS = [  # (our word, Python codec, uchardet's names that mean the same)
    ("ansi", "cp1251", {"WINDOWS-1251"}),
    ("ascii", "cp866", {"IBM866"}),
    ("koi8r", "koi8_r", {"KOI8-R"}),
    ("utf8", "utf-8", {"UTF-8"}),
    ("utf16le", "utf-16-le", {"UTF-16LE", "UTF-16"}),
    ("utf16be", "utf-16-be", {"UTF-16BE", "UTF-16"}),
]
EXTRACTS = 20


def read(name):
    with open(os.path.join(HERE, name), encoding="utf-8") as f:
        return f.read().replace("\n", "\r\n")


def read_utf16le(name):
    with open(os.path.join(HERE, name), "rb") as f:
        return f.read().decode("utf-16-le")


def encode(text, codec):
    # Old DOS and KOI8-R books write a hyphen for the dash these code pages lack.
    if codec in ("cp866", "koi8_r"):
        text = text.replace("\u2014", "-")
    return text.encode(codec)


def extracts(text, size):
    step = (len(text) - size) // (EXTRACTS - 1)
    return [text[k * step:k * step + size] for k in range(EXTRACTS)]


def ours(tool, path):
    return subprocess.run([tool, "--detect", path], capture_output=True, text=True, check=True).stdout.strip()


def theirs(path):
    if not shutil.which("uchardet"):
        return None
    return subprocess.run(["uchardet", path], capture_output=True, text=True).stdout.strip().upper()


def main():
    tool, make_book = sys.argv[1], sys.argv[2]
    work = sys.argv[3] if len(sys.argv) > 3 else tempfile.mkdtemp(prefix="zorva_detect_")
    os.makedirs(work, exist_ok=True)
    prose = read("prose.txt")
    english = read("english.txt")
    latin = read("latin1.txt")
    book_path = os.path.join(work, "generated.txt")
    subprocess.run([make_book, book_path, "5"], check=True, capture_output=True)
    generated = open(book_path, "rb").read().decode("cp1251")
    books = {
        "prose": prose,
        "prose after 300 KB of English": english * 300 + prose * 20,
        "generated 5 MB": generated,
    }

    rows = []
    counter = [0]

    def measure(label, samples, word, names):
        right_ours = right_theirs = 0
        answers, their_answers = set(), set()
        for data in samples:
            counter[0] += 1
            path = os.path.join(work, "s%05d.txt" % counter[0])
            with open(path, "wb") as f:
                f.write(data)
            got = ours(tool, path)
            right_ours += got == word
            if got != word:
                answers.add(got)
            other = theirs(path)
            if other is not None:
                right_theirs += other in names
                if other not in names:
                    their_answers.add(other or "nothing")
        shown = "%d of %d" % (right_ours, len(samples))
        if answers:
            shown += " (else " + ", ".join(sorted(answers)) + ")"
        their_shown = "%d of %d" % (right_theirs, len(samples))
        if their_answers:
            their_shown += " (else " + ", ".join(sorted(their_answers)) + ")"
        rows.append((label, shown, their_shown if shutil.which("uchardet") else "not installed"))

    for word, codec, names in ENCODINGS:
        measure("%s: whole books" % codec, [encode(b, codec) for b in books.values()], word, names)
        measure("%s: 2 KB extracts" % codec, [encode(t, codec) for t in extracts(prose, 2048)], word, names)
        measure("%s: 200-byte extracts" % codec, [encode(t, codec) for t in extracts(prose, 200)], word, names)
    # The manual: box-drawn tables, arrows and signs among the Russian text.
    manual = read_utf16le("manual-utf16le.txt")
    manuals = [manual, manual * 5, english * 300 + manual * 3]
    for word, codec, names in ENCODINGS[3:]:
        measure("manual, %s: whole books" % codec, [m.encode(codec) for m in manuals], word, names)
        measure("manual, %s: 20 KB extracts" % codec, [t.encode(codec) for t in extracts(manual, 20480)], word, names)
        measure("manual, %s: 2 KB extracts" % codec, [t.encode(codec) for t in extracts(manual, 2048)], word, names)
        measure("manual, %s: 200-byte extracts" % codec, [t.encode(codec) for t in extracts(manual, 200)], word, names)
    for word, codec, mark, names in [("utf8", "utf-8", b"\xef\xbb\xbf", {"UTF-8"}),
                                     ("utf16le", "utf-16-le", b"\xff\xfe", {"UTF-16LE", "UTF-16"}),
                                     ("utf16be", "utf-16-be", b"\xfe\xff", {"UTF-16BE", "UTF-16"})]:
        samples = [mark + b.encode(codec) for b in books.values()]
        samples += [mark + t.encode(codec) for t in extracts(prose, 200)]
        measure("%s with its mark: books and 200-byte extracts" % codec, samples, word, names)
    measure("English (ASCII)", [english.encode("ascii"), (english * 100).encode("ascii")], "ansi", {"ASCII"})
    measure("English, 200-byte extracts", [t.encode("ascii") for t in extracts(english, 200)], "ansi", {"ASCII"})
    latin_names = {"ISO-8859-1", "WINDOWS-1252", "ISO-8859-15"}
    measure("Latin-1 with accents", [latin.encode("latin-1"), (latin * 50).encode("latin-1")], "ansi", latin_names)
    measure("Latin-1, 200-byte extracts", [t.encode("latin-1") for t in extracts(latin, 200)], "ansi", latin_names)
    noise = random.Random(12)
    binaries = [open(tool, "rb").read(), bytes(noise.randrange(256) for _ in range(1 << 16))]
    measure("binary (an executable, random bytes)", binaries, "ansi", {"", "UNKNOWN"})

    print("| samples | zorva-lines --detect | uchardet |")
    print("| --- | --- | --- |")
    for label, a, b in rows:
        print("| %s | %s | %s |" % (label, a, b))


main()

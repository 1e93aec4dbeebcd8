#!/usr/bin/env python3
"""Writes the zip fuzz target's starting inputs into tests/fuzz/corpus/zip:
small archives of each kind the reader meets (stored, deflated, zip64, data
descriptors, a folder, an 866 name, an empty archive)."""
import io
import os
import zipfile

here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "zip")
os.makedirs(here, exist_ok=True)
book = ("\u041f\u0440\u0438\u0432\u0435\u0442, \u043c\u0438\u0440.\r\n" * 40).encode("cp1251") + b"\tend\r\n"


def archive(name, entries, compression=zipfile.ZIP_DEFLATED, force_zip64=False, stream=False):
    raw = io.BytesIO()

    class Unseekable(io.RawIOBase):
        # A stream without seek makes zipfile write data descriptors.
        def writable(self):
            return True

        def write(self, b):
            return raw.write(b)

    target = Unseekable() if stream else raw
    with zipfile.ZipFile(target, "w", compression) as z:
        for entry_name, data in entries:
            if entry_name.endswith("/"):
                z.writestr(entry_name, b"")
                continue
            info = zipfile.ZipInfo(entry_name)
            info.compress_type = compression
            with z.open(info, "w", force_zip64=force_zip64) as f:
                f.write(data)
    with open(os.path.join(here, name), "wb") as out:
        out.write(raw.getvalue())


archive("deflated.zip", [("book.txt", book)])
archive("stored.zip", [("book.txt", book)], zipfile.ZIP_STORED)
archive("zip64.zip", [("a.txt", book), ("b", book[:50])], force_zip64=True)
archive("descriptor.zip", [("book.txt", book)], stream=True)
archive("folder.zip", [("dir/", b""), ("dir/one.txt", book[:100]), ("pic.jpg", b"JFIF")])
# A name in 866 without the UTF-8 flag, as DOS and Windows archivers write it.
data = io.BytesIO()
with zipfile.ZipFile(data, "w", zipfile.ZIP_DEFLATED) as z:
    info = zipfile.ZipInfo("x.txt")
    info.compress_type = zipfile.ZIP_DEFLATED
    z.writestr(info, book[:200])
raw = data.getvalue().replace(b"x.txt", "\u0416.txt".encode("cp866"), 2)
with open(os.path.join(here, "cp866_name.zip"), "wb") as out:
    out.write(raw)
with open(os.path.join(here, "empty.zip"), "wb") as out:
    out.write(b"PK\x05\x06" + b"\0" * 18)

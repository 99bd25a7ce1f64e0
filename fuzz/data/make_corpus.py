#!/usr/bin/env python3
"""Writes the seed inputs of the data fuzz targets into fuzz/data/corpus/.

The decompression targets cannot find high-ratio streams on their own (zlib and
liblzma are not instrumented), so they start from real streams of every kind:
stored, fixed and dynamic blocks, ratios from 1:1 to beyond the targets' output
limit, header fields, several members. The operation targets start from short
programs that reach every operation with data to work on.

Run it again after changing a target's input layout; the output is the same
every time (fixed seeds).
"""
import gzip
import lzma
import os
import random
import shutil
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "corpus")


def reset(target):
    d = os.path.join(CORPUS, target)
    shutil.rmtree(d, ignore_errors=True)
    os.makedirs(d)
    return d


def write(d, name, data):
    with open(os.path.join(d, name), "wb") as f:
        f.write(data)


def payloads():
    rng = random.Random(1)
    words = b"the game level player score quest map gold team win event reward".split()
    text = b" ".join(rng.choice(words) for _ in range(700))[:4000]
    return {
        "empty": b"",
        "random2k": bytes(rng.getrandbits(8) for _ in range(2048)),  # about 1:1
        "text4k": text,  # about 3:1
        "repeat64k": b"abcdefgh" * 8192,  # a few hundred to one
        "zeros1m": bytes(1 << 20),  # about 1000:1
        # Past the fuzz targets' 8 MiB output limit: reaches the refusal.
        "zeros16m": bytes(16 << 20),
    }


def deflate_raw(data, level=6, strategy=zlib.Z_DEFAULT_STRATEGY, wbits=15, zdict=None):
    args = dict(level=level, method=zlib.DEFLATED, wbits=wbits, memLevel=9, strategy=strategy)
    if zdict is not None:
        args["zdict"] = zdict
    c = zlib.compressobj(**args)
    return c.compress(data) + c.flush()


def variants(data, wbits_base):
    """Streams of one payload with each block kind."""
    yield "l6", deflate_raw(data, 6, wbits=wbits_base)
    yield "l9", deflate_raw(data, 9, wbits=wbits_base)
    if len(data) <= 4096:  # keeps every seed small, so the fuzzer's input size stays small
        yield "stored", deflate_raw(data, 0, wbits=wbits_base)
        yield "fixed", deflate_raw(data, 6, zlib.Z_FIXED, wbits=wbits_base)
        yield "huffman", deflate_raw(data, 6, zlib.Z_HUFFMAN_ONLY, wbits=wbits_base)
        yield "rle", deflate_raw(data, 6, zlib.Z_RLE, wbits=wbits_base)


def gzip_header_fields(data):
    """A gzip member with FEXTRA, FNAME, FCOMMENT and FHCRC set."""
    body = deflate_raw(data, 6, wbits=-15)
    flags = 0x02 | 0x04 | 0x08 | 0x10
    head = struct.pack("<BBBBIBB", 0x1F, 0x8B, 8, flags, 1700000000, 0, 3)
    head += struct.pack("<H", 4) + b"ab\x00\x00"  # FEXTRA
    head += b"name.txt\x00" + b"a comment\x00"
    head += struct.pack("<H", zlib.crc32(head) & 0xFFFF)
    return head + body + struct.pack("<II", zlib.crc32(data), len(data) & 0xFFFFFFFF)


def make_gzip():
    d = reset("fuzz_uncompress_gzip")
    for name, data in payloads().items():
        for kind, stream in variants(data, 31):
            write(d, f"{name}-{kind}.gz", stream)
    text = payloads()["text4k"]
    write(d, "header-fields.gz", gzip_header_fields(text))
    write(d, "two-members.gz", gzip.compress(text[:1000], mtime=0) + gzip.compress(text[1000:], mtime=0))
    # A member whose length field disagrees: the reader takes the data, not the field.
    bad = bytearray(gzip.compress(text, mtime=0))
    bad[-4:] = struct.pack("<I", 7)
    write(d, "wrong-isize.gz", bytes(bad))


def make_zlib():
    d = reset("fuzz_uncompress_zlib")
    for name, data in payloads().items():
        for kind, stream in variants(data, 15):
            write(d, f"{name}-{kind}.z", stream)
    text = payloads()["text4k"]
    for wbits in (8, 9, 12):
        write(d, f"text4k-window{wbits}.z", deflate_raw(text, 6, wbits=wbits))
    # A stream that needs a preset dictionary: refused.
    write(d, "preset-dictionary.z", deflate_raw(text, 6, zdict=b"the game level player"))


def lzma_alone(data, preset=6, lc=3, lp=0, pb=2, dict_size=1 << 20, declare=False):
    f = [{"id": lzma.FILTER_LZMA1, "preset": preset, "lc": lc, "lp": lp, "pb": pb, "dict_size": dict_size}]
    out = bytearray(lzma.compress(data, format=lzma.FORMAT_ALONE, filters=f))
    if declare:
        # The length in the header instead of "unknown" (the stream keeps its end mark).
        out[5:13] = struct.pack("<Q", len(data))
    return bytes(out)


def make_lzma():
    d = reset("fuzz_uncompress_lzma")
    for name, data in payloads().items():
        write(d, f"{name}.lzma", lzma_alone(data))
        write(d, f"{name}-p0.lzma", lzma_alone(data, preset=0))
        if len(data) <= 65536:
            declared = lzma_alone(data, declare=True)
            try:
                if lzma.decompress(declared, format=lzma.FORMAT_ALONE) == data:
                    write(d, f"{name}-declared.lzma", declared)
            except lzma.LZMAError:
                pass
    text = payloads()["text4k"]
    write(d, "text4k-lc0-lp2-pb0.lzma", lzma_alone(text, lc=0, lp=2, pb=0))
    write(d, "text4k-lc4-pb4.lzma", lzma_alone(text, lc=4, lp=0, pb=4))
    write(d, "text4k-dict4k.lzma", lzma_alone(text, dict_size=4096))


def varint(v):
    out = bytearray()
    v &= (1 << 64) - 1
    while v >= 0x80:
        out.append((v & 0x7F) | 0x80)
        v >>= 7
    out.append(v)
    return bytes(out)


def field(number, wire, payload):
    head = varint(number << 3 | wire)
    if wire == 2:
        return head + varint(len(payload)) + payload
    return head + payload


def make_proto():
    d = os.path.join(CORPUS, "fuzz_proto_reader")
    os.makedirs(d, exist_ok=True)  # message.bin is kept
    # Fields 0..4 mod 5 pick the varint reads; field mod 3 == 0 reads a string.
    every = b"".join([
        field(5, 0, varint(1 << 40)),  # uint64
        field(6, 0, varint(-5)),  # int32, ten-byte form
        field(7, 0, varint(-3 & ((1 << 64) - 1))),  # sint64
        field(8, 0, varint(1)),  # bool
        field(9, 0, varint(300)),  # uint32
        field(2, 1, struct.pack("<d", 2.5)),
        field(1, 1, struct.pack("<q", -7)),
        field(2, 5, struct.pack("<f", 1.5)),
        field(1, 5, struct.pack("<i", -9)),
        field(3, 2, "héllo wörld".encode()),
        field(6, 2, b"caf\xe9 \xff\xfe \xc3"),  # not UTF-8
    ])
    write(d, "every-wire-type.bin", every)
    inner = field(9, 0, varint(1)) + field(3, 2, b"inner")
    nested = inner
    for _ in range(5):
        nested = field(1, 2, nested) + field(9, 0, varint(2))
    write(d, "nested.bin", nested)
    write(d, "packed.bin", field(4, 2, b"".join(varint(v) for v in (1, 150, 1 << 20, 3))))
    write(d, "bad-bool.bin", field(8, 0, varint(2)))
    write(d, "group.bin", field(1, 3, b"") + field(1, 4, b""))
    write(d, "truncated.bin", every[: len(every) // 2])
    write(d, "long-varint.bin", field(5, 0, b"\xff" * 11))


# ByteStream / ByteArray programs: after the first byte (the capacity choice), each
# operation is a byte (mod 24) and its arguments, read as fuzz_ops.h reads them.
def count(v):
    return bytes([v + 20])


def chunk(b):
    return bytes([len(b)]) + b


STREAM_OPS = {
    "write-byte": b"\x00\x41",
    "write-short": b"\x01\x34\x12",
    "write-int": b"\x02\x78\x56\x34\x12",
    "write-long": b"\x03" + struct.pack("<q", -2),
    "write-double": b"\x04" + struct.pack("<d", 1.25),
    "write-utf": b"\x05" + chunk("héllo".encode()),
    "write-multibyte": b"\x06" + chunk(b"caf\xe9") + b"\x03",
    "write-bytes": b"\x07" + chunk(b"0123456789") + count(2) + count(5),
    "write-unread": b"\x08",
    "read-byte": b"\x09",
    "read-int": b"\x0a",
    "read-double": b"\x0b",
    "read-utf": b"\x0c",
    "read-utf-bytes": b"\x0d" + count(6),
    "read-multibyte": b"\x0e" + count(6) + b"\x01",
    "read-bytes": b"\x0f\x10" + count(2) + count(4),
    "read-bytes-offset": b"\x10\x10" + count(3),
    "skip": b"\x11" + count(3),
    "find": b"\x12\x41",
    "clear": b"\x13\x01",
    "endian": b"\x14\x01",
    "to-array": b"\x15",
    "read-ulong": b"\x16",
    "write-float": b"\x17" + struct.pack("<f", 0.5),
}

ARRAY_OPS = {
    "write-byte": b"\x00\x41",
    "write-short": b"\x01\x34\x12",
    "write-int": b"\x02\x78\x56\x34\x12",
    "write-long": b"\x03" + struct.pack("<q", -2),
    "write-utf": b"\x04" + chunk("héllo".encode()),
    "write-multibyte": b"\x05" + chunk(b"caf\xe9") + b"\x02",
    "write-bytes": b"\x06" + chunk(b"0123456789") + count(2) + count(5),
    "set-position": b"\x07" + count(1),
    "set-length": b"\x08" + count(40),
    "skip": b"\x09" + count(2),
    "move": b"\x0a" + count(0) + count(4) + count(8),
    "read-into-other": b"\x0b" + count(0) + count(4),
    "write-from-other": b"\x0c" + count(0) + count(4),
    "read-into-self": b"\x0d" + count(2),
    "read-int": b"\x0e",
    "read-utf": b"\x0f",
    "read-utf-bytes": b"\x10" + count(5),
    "read-multibyte": b"\x11" + count(5) + b"\x00",
    "read-bytes": b"\x12\x10" + count(1) + count(4),
    "clear": b"\x13",
    "endian": b"\x14\x00",
    "check-capacity": b"\x15" + count(150),
    "read-double": b"\x16",
    "write-self": b"\x17" + count(3),
}


def make_ops(target, ops, rewind):
    d = reset(target)
    # Some bytes to read first: an int, a short UTF string and raw bytes.
    prefix = ops["write-int"] + ops["write-utf"] + ops["write-bytes"] + rewind
    for name, op in ops.items():
        write(d, f"{name}.bin", b"\x00" + prefix + op + op)
    everything = b"".join(ops.values())
    write(d, "all-ops.bin", b"\x00" + prefix + everything)
    write(d, "all-ops-reserved.bin", b"\x01" + count(100) + everything + everything)
    # Targets feed the operation byte through the first array (3 in 4) or the second.
    write(d, "two-arrays.bin", b"\x00" + b"".join(b"\x01" + op if i % 2 else op for i, op in enumerate(ops.values())))


def main():
    make_gzip()
    make_zlib()
    make_lzma()
    make_proto()
    make_ops("fuzz_byte_stream", STREAM_OPS, b"")
    make_ops("fuzz_byte_array", ARRAY_OPS, ARRAY_OPS["set-position"])


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
# make_corpus.py -- writes the seed corpus of the bitmap fuzzer: small valid and broken BMPs.
# Usage: tests/fuzz/make_corpus.py [output folder]   (default: tests/fuzz/corpus beside it)
import os
import struct
import sys

FILE_HEADER_SIZE = 14
INFO_HEADER_SIZE = 40
CORE_HEADER_SIZE = 12
V4_HEADER_SIZE = 108
BI_RGB, BI_RLE8, BI_BITFIELDS = 0, 1, 3


def pixel(x, y):
    """A colour that differs in every channel from pixel to pixel, so that a decoder that
    mixes up rows, columns or channels gives a visibly different picture."""
    return ((x * 37 + 11) & 0xFF, (y * 59 + 23) & 0xFF, ((x + y) * 71 + 5) & 0xFF)


def rows_bgr(width, height, bits, top_down=False):
    """Pixel rows in file order (bottom-up unless top_down), each padded to 4 bytes."""
    out = bytearray()
    order = range(height) if top_down else range(height - 1, -1, -1)
    for y in order:  # y counts from the top of the picture
        row = bytearray()
        for x in range(width):
            r, g, b = pixel(x, y)
            if bits == 24:
                row += bytes((b, g, r))
            elif bits == 32:
                row += bytes((b, g, r, 0xFF))
            elif bits == 8:
                row.append((x + y * width) & 0xFF)
        while len(row) % 4:
            row.append(0)
        out += row
    return bytes(out)


def bmp(width, height, bits=24, top_down=False, compression=BI_RGB, palette=b"",
        data=None, header_size=INFO_HEADER_SIZE, masks=b"", offset=None, planes=1,
        file_size=None):
    """A BMP file with a BITMAPINFOHEADER (or a larger header of header_size bytes)."""
    if data is None:
        data = rows_bgr(width, abs(height), bits, top_down)
    stored_height = -abs(height) if top_down else height
    info = struct.pack("<IiiHHIIiiII", header_size, width, stored_height, planes, bits,
                       compression, len(data), 2835, 2835, len(palette) // 4, 0)
    info += masks
    info += bytes(header_size - len(info))
    if offset is None:
        offset = FILE_HEADER_SIZE + header_size + len(palette)
    body = info + palette + data
    total = FILE_HEADER_SIZE + len(body) if file_size is None else file_size
    return b"BM" + struct.pack("<IHHI", total, 0, 0, offset) + body


def grey_palette(entries):
    return b"".join(bytes((i, i, i, 0)) for i in range(entries))


def core_header_bmp(width, height):
    """An OS/2 bitmap: 12-byte header with 16-bit dimensions."""
    data = rows_bgr(width, height, 24)
    info = struct.pack("<IHHHH", CORE_HEADER_SIZE, width, height, 1, 24)
    offset = FILE_HEADER_SIZE + CORE_HEADER_SIZE
    return b"BM" + struct.pack("<IHHI", offset + len(data), 0, 0, offset) + info + data


def patched(data, offset, value):
    """data with the 32-bit little-endian field at offset replaced."""
    return data[:offset] + struct.pack("<I", value) + data[offset + 4:]


def corpus():
    valid = bmp(4, 3)
    seeds = {
        # Valid 24-bit pictures: even and odd widths (odd rows carry padding), 1 x 1.
        "rgb24_4x3.bmp": valid,
        "rgb24_2x2.bmp": bmp(2, 2),
        "rgb24_3x5_padded.bmp": bmp(3, 5),
        "rgb24_5x2_padded.bmp": bmp(5, 2),
        "rgb24_7x1_padded.bmp": bmp(7, 1),
        "rgb24_1x1.bmp": bmp(1, 1),
        "rgb24_16x16.bmp": bmp(16, 16),
        "rgb24_top_down_4x3.bmp": bmp(4, 3, top_down=True),
        "rgb24_top_down_3x2.bmp": bmp(3, 2, top_down=True),
        "rgb24_v4_header.bmp": bmp(4, 2, header_size=V4_HEADER_SIZE),
        "rgb24_core_header.bmp": core_header_bmp(3, 2),
        "rgb24_extra_gap.bmp": bmp(4, 2, offset=FILE_HEADER_SIZE + INFO_HEADER_SIZE + 16,
                                   palette=bytes(16)),
        "rgb24_trailing_bytes.bmp": valid + bytes(32),
        # Other depths and encodings.
        "pal8_4x4.bmp": bmp(4, 4, bits=8, palette=grey_palette(256)),
        "pal8_3x3_small_palette.bmp": bmp(3, 3, bits=8, palette=grey_palette(16)),
        "rgb32_4x2.bmp": bmp(4, 2, bits=32),
        "rgb32_bitfields.bmp": bmp(3, 2, bits=32, compression=BI_BITFIELDS,
                                   header_size=V4_HEADER_SIZE,
                                   masks=struct.pack("<IIII", 0xFF0000, 0xFF00, 0xFF,
                                                     0xFF000000)),
        "rgb16_4x2.bmp": bmp(4, 2, bits=16, data=bytes(16)),
        "mono1_8x2.bmp": bmp(8, 2, bits=1, palette=grey_palette(2), data=bytes(8)),
        "rle8_4x2.bmp": bmp(4, 2, bits=8, compression=BI_RLE8, palette=grey_palette(4),
                            data=bytes((4, 1, 0, 0, 4, 2, 0, 1))),
        # Truncated: inside the pixels, inside the info header, inside the file header.
        "truncated_pixels.bmp": bmp(16, 16)[:200],
        "truncated_last_row.bmp": bmp(5, 3)[:-1],
        "truncated_info_header.bmp": valid[:30],
        "truncated_file_header.bmp": valid[:9],
        "magic_only.bmp": b"BM",
        # Dimensions that cannot be right: huge, zero, negative, overflowing.
        "huge_dimensions.bmp": bmp(100000, 100000, data=bytes(12)),
        "huge_width.bmp": bmp(0x7FFFFFFF, 1, data=bytes(12)),
        "huge_height_top_down.bmp": bmp(1, -0x7FFFFFFF, data=bytes(12)),
        "min_int_height.bmp": bmp(4, -0x80000000, data=bytes(12)),
        "overflow_row_size.bmp": bmp(0x55555556, 1, data=bytes(12)),
        "zero_width.bmp": bmp(0, 4, data=b""),
        "zero_height.bmp": bmp(4, 0, data=b""),
        "negative_width.bmp": bmp(-4, 3, data=bytes(48)),
        # Headers that lie.
        "offset_past_end.bmp": bmp(4, 3, offset=0x7FFFFFF0),
        "offset_inside_header.bmp": bmp(4, 3, offset=4),
        "header_size_huge.bmp": patched(valid, FILE_HEADER_SIZE, 0xFFFFFFF0),
        "header_size_short.bmp": patched(valid, FILE_HEADER_SIZE, 16),
        "file_size_lies.bmp": bmp(4, 3, file_size=1),
        "zero_planes.bmp": bmp(4, 3, planes=0),
        "unknown_compression.bmp": bmp(4, 3, compression=9),
        # Not a BMP at all.
        "empty.bmp": b"",
        "png_signature.bmp": b"\x89PNG\r\n\x1a\n" + bytes(40),
        "text.bmp": b"This is not a picture.\n",
    }
    return seeds


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "corpus")
    os.makedirs(out, exist_ok=True)
    for name, data in sorted(corpus().items()):
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)
    print(f"{len(corpus())} seeds in {out}")


if __name__ == "__main__":
    main()

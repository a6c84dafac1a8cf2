#!/usr/bin/env python3
"""A payload folder of many small files for the scaling benchmark, made from a
fixed seed (standard library only).

    make-tree.py COUNT OUTDIR [--seed N]

COUNT files of 1 to 64 KiB (1,024 to 65,536 bytes, drawn log-uniformly, so
about 15 KiB on average) spread evenly over 1,000 folders one to four levels
deep. About one folder name and one file name in five is Chinese; every name
can be written in GBK (code page 936). Six files in ten hold English-like
text, two program-like bytes (runs of zeros, repeated patterns, address
tables) and two random bytes, each a slice of a pool of that kind made once
from the seed. The same COUNT and seed give the same folder, byte for byte.
Prints the number of files and bytes written.
"""
import importlib.util
import math
import os
import sys

FOLDERS = 1000
MIN_SIZE = 1024
MAX_SIZE = 65536
POOL_BYTES = 4 * 1024 * 1024

_here = os.path.dirname(os.path.abspath(__file__))
_loader = importlib.util.spec_from_file_location("make_inputs", os.path.join(_here, "make-inputs.py"))
inputs = importlib.util.module_from_spec(_loader)
_loader.loader.exec_module(inputs)

ASCII_FOLDERS = ("plugins skins emoticons lang codecs res data themes sounds "
                 "fonts cache docs bin lib avatars stickers").split()
CHINESE_FOLDERS = "插件 皮肤 表情 语言 解码器 资源 数据 主题 声音 字体 头像 贴图 文档 聊天记录".split()
ASCII_FILES = ("icon frame voice msg skin part face pack tone glyph cfg").split()
CHINESE_FILES = "图标 消息 语音 联系人 群组 文件 表情 设置 通讯 好友".split()
EXTENSIONS = (".png", ".dat", ".xml", ".ini", ".dll", ".wav", ".txt", ".bin")


def program_pool(rng, n):
    out = bytearray()
    while len(out) < n:
        kind = rng.below(4)
        if kind == 0:
            out += bytes(64 + rng.below(512))
        elif kind == 1:
            pattern = rng.bytes(4 + rng.below(12))
            out += pattern * (8 + rng.below(32))
        elif kind == 2:
            for _ in range(64 + rng.below(256)):
                out += (0x401000 + rng.below(4096) * 4).to_bytes(4, "little")
        else:
            out += rng.bytes(128 + rng.below(1024))
    return bytes(out[:n])


def folders(rng):
    """1,000 relative paths: 10 at depth 1, 90 at 2, 700 at 3, 200 at 4."""
    paths = []
    levels = ((10, 1), (90, 2), (700, 3), (200, 4))
    by_depth = {0: [""]}
    for count, depth in levels:
        by_depth[depth] = []
        for _ in range(count):
            i = len(paths)
            if rng.below(5) == 0:
                name = "%s%03d" % (CHINESE_FOLDERS[rng.below(len(CHINESE_FOLDERS))], i)
            else:
                name = "%s%03d" % (ASCII_FOLDERS[rng.below(len(ASCII_FOLDERS))], i)
            parents = by_depth[depth - 1]
            parent = parents[rng.below(len(parents))]
            path = os.path.join(parent, name) if parent else name
            by_depth[depth].append(path)
            paths.append(path)
    return paths


def main(argv):
    seed = inputs.SEED
    if len(argv) == 4 and argv[2] == "--seed":
        seed = int(argv[3])
        argv = argv[:2]
    if len(argv) != 2 or not argv[0].isdigit():
        print("usage: make-tree.py COUNT OUTDIR [--seed N]", file=sys.stderr)
        return 2
    count, root = int(argv[0]), argv[1]
    rng = inputs.Rng(seed)
    pools = (
        inputs.TextMaker(inputs.Rng(seed + 1)).text(POOL_BYTES),
        program_pool(inputs.Rng(seed + 2), POOL_BYTES),
        inputs.Rng(seed + 3).bytes(POOL_BYTES),
    )
    dirs = folders(rng)
    # Every folder gets its share: file i goes to the (i mod 1000)-th folder
    # of a shuffled order.
    order = list(range(FOLDERS))
    for i in range(FOLDERS - 1, 0, -1):
        j = rng.below(i + 1)
        order[i], order[j] = order[j], order[i]
    for d in dirs:
        name = os.path.join(root, d)
        os.makedirs(name, exist_ok=True)
        name.encode("gbk")
    total = 0
    log_span = math.log(MAX_SIZE / MIN_SIZE)
    for i in range(count):
        folder = dirs[order[i % FOLDERS]]
        ext = EXTENSIONS[rng.below(len(EXTENSIONS))]
        if rng.below(5) == 0:
            name = "%s%06d%s" % (CHINESE_FILES[rng.below(len(CHINESE_FILES))], i, ext)
        else:
            name = "%s%06d%s" % (ASCII_FILES[rng.below(len(ASCII_FILES))], i, ext)
        (folder + name).encode("gbk")
        size = min(MAX_SIZE, int(MIN_SIZE * math.exp(rng.unit() * log_span)))
        kind = rng.below(10)
        pool = pools[0] if kind < 6 else pools[1] if kind < 8 else pools[2]
        start = rng.below(len(pool) - size + 1)
        with open(os.path.join(root, folder, name), "wb") as f:
            f.write(pool[start:start + size])
        total += size
    print("%d files, %d bytes, in %s" % (count, total, root))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

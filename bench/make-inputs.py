#!/usr/bin/env python3
"""The codec benchmark's two inputs, made from a fixed seed (standard library only).

    make-inputs.py OUTDIR        writes OUTDIR/mixed_1m and OUTDIR/text_128k
    make-inputs.py --check       makes both in memory twice and compares them
                                 with each other and with the digests below

text_128k  127,896 bytes of English-like text: words drawn with Zipf's law
           from a vocabulary of common English words and made-up ones, and
           a set of phrases of such words that recur (one draw in six),
           sentences, paragraphs, headings, list items and code spans.
mixed_1m   1,000,000 bytes, half such text and half random bytes, in
           alternating runs of 256 bytes to 16 KiB.

The random numbers come from SplitMix64 written out here, not from Python's
random module, so the bytes do not depend on the Python version.
"""
import bisect
import hashlib
import os
import sys

SEED = 20261213
TEXT_BYTES = 127896
MIXED_BYTES = 1000000
# SHA-256 of the two inputs made from SEED; --check compares against them.
DIGESTS = {
    "text_128k": "9631cacaf255ab780eaae343c12121b998593f255459adf9cdd3a71913fbdced",
    "mixed_1m": "b987249997732e430bc2518c3f2ab4a4ad8c5fd7a116d0d7262afdbebd39f369",
}

MASK = (1 << 64) - 1


class Rng:
    """SplitMix64."""

    def __init__(self, seed):
        self.state = seed & MASK

    def next(self):
        self.state = (self.state + 0x9E3779B97F4A7C15) & MASK
        z = self.state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & MASK
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & MASK
        return z ^ (z >> 31)

    def below(self, n):
        return self.next() % n

    def unit(self):
        return (self.next() >> 11) / float(1 << 53)

    def bytes(self, n):
        out = bytearray()
        while len(out) < n:
            out += self.next().to_bytes(8, "little")
        return bytes(out[:n])


COMMON = (
    "the of and to a in is that for it as with be on by this are or not from at "
    "which an when its each file setup user folder entry data one if then all "
    "has was can before after must into only no more any what other new first "
    "last same than so would does two where installer stream bytes archive read "
    "write name size table window message system code run page error value byte "
    "shows keeps takes makes packed path copy step time list check order start "
    "end line text left right length count open close given next while both"
).split()
SYLLABLES = ("ka ri to mo ne sa lu vi pe dor an ex ter ing ion al ro mi "
             "con tra per sub ver ple ment ous ize ble").split()


def vocabulary(rng):
    words = list(COMMON)
    seen = set(words)
    while len(words) < 1500:
        w = "".join(SYLLABLES[rng.below(len(SYLLABLES))] for _ in range(1 + rng.below(3)))
        if w not in seen:
            seen.add(w)
            words.append(w)
    # Zipf's law: the k-th word is drawn with weight 1/k.
    cumulative, total = [], 0.0
    for k in range(1, len(words) + 1):
        total += 1.0 / k
        cumulative.append(total)
    return words, cumulative, total


class TextMaker:
    def __init__(self, rng):
        self.rng = rng
        self.words, self.cumulative, self.total = vocabulary(rng)
        # Technical text repeats its phrases: a set of them, drawn like words.
        self.phrases = [" ".join(self.word() for _ in range(2 + rng.below(5))) for _ in range(300)]

    def word(self):
        i = bisect.bisect_left(self.cumulative, self.rng.unit() * self.total)
        return self.words[min(i, len(self.words) - 1)]

    def sentence(self):
        rng = self.rng
        parts = []
        for i in range(5 + rng.below(20)):
            w = self.phrases[rng.below(len(self.phrases))] if rng.below(6) == 0 else self.word()
            if i == 0:
                w = w.capitalize()
            elif rng.below(40) == 0:
                w = "`%s(%d)`" % (w, rng.below(4096))
            elif rng.below(25) == 0:
                w = str(rng.below(100000))
            parts.append(w)
            if i > 2 and rng.below(12) == 0:
                parts[-1] += ","
        return " ".join(parts) + (". " if rng.below(10) else "; ")

    def block(self):
        rng = self.rng
        kind = rng.below(10)
        if kind == 0:
            return "#" * (1 + rng.below(3)) + " " + " ".join(self.word() for _ in range(2 + rng.below(4))).capitalize() + "\n\n"
        if kind <= 2:
            return "".join("%d. %s\n" % (i + 1, self.sentence().rstrip()) for i in range(2 + rng.below(5))) + "\n"
        return "".join(self.sentence() for _ in range(2 + rng.below(6))).rstrip() + "\n\n"

    def text(self, n):
        out = []
        size = 0
        while size < n:
            b = self.block()
            out.append(b)
            size += len(b)
        return "".join(out).encode("ascii")[:n]


def make_text(seed=SEED):
    return TextMaker(Rng(seed)).text(TEXT_BYTES)


def make_mixed(seed=SEED):
    rng = Rng(seed + 1)
    words = TextMaker(Rng(seed + 2))
    out = bytearray()
    text_turn = True
    while len(out) < MIXED_BYTES:
        run = 256 + rng.below(16 * 1024 - 256 + 1)
        out += words.text(run) if text_turn else rng.bytes(run)
        text_turn = not text_turn
    return bytes(out[:MIXED_BYTES])


def make_all():
    return {"text_128k": make_text(), "mixed_1m": make_mixed()}


def main(argv):
    if argv == ["--check"]:
        first, second = make_all(), make_all()
        failed = False
        for name, data in first.items():
            digest = hashlib.sha256(data).hexdigest()
            if data != second[name]:
                print("%s: two runs with the same seed differ" % name, file=sys.stderr)
                failed = True
            elif digest != DIGESTS[name]:
                print("%s: SHA-256 %s, expected %s" % (name, digest, DIGESTS[name]), file=sys.stderr)
                failed = True
        return 1 if failed else 0
    if len(argv) != 1 or argv[0].startswith("-"):
        print("usage: make-inputs.py OUTDIR | --check", file=sys.stderr)
        return 2
    os.makedirs(argv[0], exist_ok=True)
    for name, data in make_all().items():
        path = os.path.join(argv[0], name)
        with open(path + ".tmp", "wb") as f:
            f.write(data)
        os.replace(path + ".tmp", path)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

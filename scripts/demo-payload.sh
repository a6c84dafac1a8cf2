#!/usr/bin/env bash
# The demo's payload: the sample files, the sample client, and some
# megabytes of message history, so that the progress bar has time to move
# while a person watches (the same bytes on every run). Used by the demo and
# by bench/versus.sh.
#   scripts/demo-payload.sh CLIENT DEST
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
client=$1 dest=$2
mkdir -p "$dest"
cp -r "$root/examples/payload/." "$dest/"
cp "$client" "$dest/Rendo.exe"
mkdir -p "$dest/data"
python3 - "$dest/data" <<'PY'
import random, sys
words = ("message contact group file transfer online offline status history archive "
         "server client session login image voice 通讯 消息 联系人 群组 文件").split()
for part in range(4):
    rng = random.Random(part)
    with open(f"{sys.argv[1]}/history{part}.dat", "w", encoding="utf-8") as f:
        for line in range(60000):
            f.write(f"{line:06d} " + " ".join(rng.choice(words) for _ in range(9)) + "\n")
PY

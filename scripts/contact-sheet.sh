#!/usr/bin/env bash
# Contact sheet of the show: one frame from the middle of each of the 28
# patterns (demo time 3750 + 7500 p), tiled 7 across and 4 down into one PNG,
# for reviewing the whole show at a glance.
#
#   scripts/contact-sheet.sh OUT.png [BUILD_DIR] [WxH]
#
# The show is captured once at 2 frames per second (so frame 15 p is the
# middle of pattern p, drawn after every frame before it, as in the show) at
# WxH per frame (default 320x180), off-screen when no display is set.
# Frames are turned into PPM by ztx, tiled by a few lines of Python and the
# sheet turned back into PNG by ztx. Exit code 0 when the sheet is written.
set -euo pipefail
out=${1:?usage: scripts/contact-sheet.sh OUT.png [BUILD_DIR] [WxH]}
build=${2:-build}
size=${3:-320x180}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$build/bin/varlings" -capture "$work/frames" -fps 2 -from 3750 \
  -to 210000 -size "$size" >/dev/null
for p in $(seq 0 27); do
  frame=$(printf '%06d' $((15 * p)))
  "$build/bin/ztx" convert "$work/frames/$frame.png" "$work/p$p.ppm" -format pnm >/dev/null
done
python3 - "$work" <<'PY'
import sys
work = sys.argv[1]

def read_ppm(path):
    data = open(path, 'rb').read()
    fields, pos = [], 0
    while len(fields) < 4:  # magic, width, height, maximum
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b'#':
            pos = data.index(b'\n', pos)
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    if fields[0] != b'P6':
        sys.exit('contact-sheet: %s is not a binary PPM' % path)
    w, h = int(fields[1]), int(fields[2])
    return w, h, data[pos + 1:pos + 1 + 3 * w * h]

frames = [read_ppm('%s/p%d.ppm' % (work, p)) for p in range(28)]
w, h = frames[0][0], frames[0][1]
cols, rows, gap = 7, 4, 4
W, H = cols * w + (cols + 1) * gap, rows * h + (rows + 1) * gap
sheet = bytearray(b'\x30' * (3 * W * H))
for p, (fw, fh, pix) in enumerate(frames):
    x0 = gap + (p % cols) * (w + gap)
    y0 = gap + (p // cols) * (h + gap)
    for y in range(min(h, fh)):
        row = pix[3 * fw * y:3 * fw * y + 3 * min(w, fw)]
        at = 3 * ((y0 + y) * W + x0)
        sheet[at:at + len(row)] = row
with open('%s/sheet.ppm' % work, 'wb') as f:
    f.write(b'P6\n%d %d\n255\n' % (W, H))
    f.write(sheet)
PY
"$build/bin/ztx" convert "$work/sheet.ppm" "$out" -format png >/dev/null
echo "contact-sheet: $out"

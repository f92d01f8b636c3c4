"""Raw RGB pictures of the Wayland desktop test (no imaging library needed).

pattern W H KIND OUT: a W x H background whose pixels tell their place ("fine": one colour per
    device pixel; "blocks": 10-pixel blocks of one colour each, so a picture scaled up and down
    with filtering keeps them inside the blocks).
crop IN W X Y CW CH OUT: the CW x CH piece at X,Y of a W-wide picture.
spanning UPLOAD "W H" ONE TWO: UPLOAD (W x H) is the region 250,0 600 x 300 (logical) across
    the scale-1 output (800 x 600, picture ONE, blocks) and the scale-2 output to its right
    (400 x 300 logical, picture TWO, fine, at 800 x 600): at ratio 2, its right 100 x 600 device pixels are TWO's
    own, unchanged, and the left part shows ONE's pixels at twice their size.
"""
import sys


def pattern(w, h, kind):
    out = bytearray()
    for y in range(h):
        for x in range(w):
            if kind == "fine":
                out += bytes((x % 256, y % 256, (x // 256) * 40 + (y // 256) * 40 + (x + y) % 2 * 20))
            else:
                bx, by = x // 10, y // 10
                out += bytes(((bx * 37) % 256, (by * 53) % 256, (bx * 11 + by * 7) % 256))
    return out


def pixel(data, w, x, y):
    i = (y * w + x) * 3
    return data[i:i + 3]


def crop(data, w, x0, y0, cw, ch):
    out = bytearray()
    for y in range(y0, y0 + ch):
        out += data[(y * w + x0) * 3:(y * w + x0 + cw) * 3]
    return out


def spanning(upload, w, h, one, two):
    if (w, h) != (1200, 600):
        sys.exit("the region is %dx%d device pixels, not 1200x600" % (w, h))
    # The dense output's part: its device pixels 0..99 x 0..599, exactly.
    for y in range(600):
        if upload[(y * w + 1100) * 3:(y * w + 1200) * 3] != two[y * 800 * 3:(y * 800 + 100) * 3]:
            sys.exit("row %d of the scale-2 output differs" % y)
    # The other part: ONE's pixels 250..799 x 0..299 at twice their size. The portal's picture
    # holds this output scaled up with filtering (the desktop is taken at scale 2) and it is
    # brought back to scale 1, then up again for the region: the pixels within two of a block's
    # edge are blends, the others must be exact.
    bad = 0
    for y in range(0, 300):
        for x in range(250, 800):
            if x % 10 in (0, 1, 8, 9) or y % 10 in (0, 1, 8, 9):
                continue
            want = pixel(one, 800, x, y)
            for dy in (0, 1):
                for dx in (0, 1):
                    if pixel(upload, w, (x - 250) * 2 + dx, y * 2 + dy) != want:
                        bad += 1
    if bad:
        sys.exit("%d pixels of the scale-1 output differ" % bad)


def main():
    cmd = sys.argv[1]
    if cmd == "pattern":
        w, h = int(sys.argv[2]), int(sys.argv[3])
        open(sys.argv[5], "wb").write(pattern(w, h, sys.argv[4]))
    elif cmd == "crop":
        data = open(sys.argv[2], "rb").read()
        args = [int(a) for a in sys.argv[3:8]]
        open(sys.argv[8], "wb").write(crop(data, *args))
    elif cmd == "spanning":
        upload = open(sys.argv[2], "rb").read()
        w, h = (int(v) for v in sys.argv[3].split())
        one = open(sys.argv[4], "rb").read()
        two = open(sys.argv[5], "rb").read()
        spanning(upload, w, h, one, two)
    else:
        sys.exit("unknown command " + cmd)


if __name__ == "__main__":
    main()

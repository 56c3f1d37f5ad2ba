#!/usr/bin/env python3
"""Independent model of the dipstick dialogue, written from the dialogue's
rules and formulas rather than from the C++ code, used to write and cross-check the expected
outputs in this folder. Python floats are IEEE doubles and math.acos, asin,
sin and sqrt call the same C library, so the numbers agree to the bit.

  python3 model.py < answers > expected
  python3 model.py --write cases     (NAME.out and NAME.status for each NAME.in)
Only the "lf" conversion of the value printer is modelled (all the dialogue
uses). Not run by the test suite.

A dimension is taken only from 0.000001 to 1,000,000,000 and consistent
with the ones before it; a reply in thousands groups ("1,000") is read
without its commas; a segment's chord distance is brought into [-r, r];
a search that settles nowhere ends at its last midpoint.
"""
import math
import re
import sys

PI = 3.1415926535898
PI4 = 12.5663706143592
PI_2 = 1.5707963267949


def ndec(x):
    for n in range(10):
        if abs(x - float('%.*f' % (n, x))) < 1e-9:
            return n
    return 10


def group(s):
    a = s.rfind('.')
    if a < 0:
        a = len(s)
        while a > 0 and not s[a - 1].isdigit():
            a -= 1
    p = a - 3
    while p > 0:
        if s[p - 1].isdigit():
            s = s[:p] + ',' + s[p:]
        p -= 3
    return s


def shown(x):
    return group('%.*f' % (ndec(x), x))


class Input:
    def __init__(self, data):
        self.data = data
        self.pos = 0

    def key(self):
        if self.pos >= len(self.data):
            return None
        c = self.data[self.pos]
        self.pos += 1
        return c

    def line(self):
        if self.pos >= len(self.data):
            return None
        end = self.data.find(b'\n', self.pos)
        if end < 0:
            s, self.pos = self.data[self.pos:], len(self.data)
        else:
            s, self.pos = self.data[self.pos:end], end + 1
        return s


GROUPED = re.compile(r'([ \t\n\v\f\r]*[+-]?[0-9]{1,3})((?:,[0-9]{3})+)')


def ungroup(s):
    """A reply in thousands groups loses its commas: the longest run of
    groups that no digit follows."""
    m = GROUPED.match(s)
    if not m:
        return s
    groups = m.group(2)
    while groups:
        end = len(m.group(1)) + len(groups)
        if end == len(s) or not s[end].isdigit():
            return m.group(1) + groups.replace(',', '') + s[end:]
        groups = groups[:-4]
    return s


def parse(line):
    """sscanf %lf: leading blanks, then the longest prefix strtod takes."""
    s = ungroup(line.split(b'\0')[0].decode('latin-1')).lstrip(' \t\n\v\f\r')
    best = None
    for i in range(1, len(s) + 1):
        try:
            t = s[:i]
            if t.strip() != t or '_' in t:
                continue
            best = float(t)
        except ValueError:
            pass
    return best


class Ended(Exception):
    pass


class Dialogue:
    def __init__(self, data):
        self.inp = Input(data)
        self.out = []
        self.t = {}

    def w(self, s):
        self.out.append(s)

    def vin(self, label, default, units):
        self.w('%s [%s%s] ? ' % (label, shown(default), ' ' + units if units else ''))
        line = self.inp.line()
        if line is None:
            raise Ended()
        v = parse(line)
        return default if v is None else v

    # geometry
    def seg(self, r, t):
        t = min(max(t, -r), r)
        th = 2 * math.acos(t / r)
        c = (r * 2) * math.sin(th * 0.5)
        return ((r * r) * th - t * c) * 0.5

    def fill(self, h):
        t = self.t
        s = self.shape
        if s == 'a':
            return self.seg(t['radius'], t['radius'] - h) / t['area']
        if s == 'b':
            r = t['radius']
            return ((h * h) * (3 * r - h)) / (((4 * r) * r) * r)
        if s == 'c':
            a, b = t['horiz'], t['vert']
            P = a / b
            Q = h - b
            R = Q * math.sqrt(h * (2 * b - h))
            S = b * b
            T = math.asin((h - b) / b) + PI_2
            return (P * (R + S * T)) / t['area']
        if s == 'd':
            r, st, W = t['radius'], t['straight'], t['horiz']
            if h <= r:
                A = self.seg(r, r - h)
            elif h <= r + st:
                A = (r * PI_2) * r + (h - r) * W
            else:
                A = self.seg(r, r - (h - st)) + st * W
            return A / t['area']
        if s == 'e':
            r = t['radius']
            return (self.seg(r, r - h) + h * t['straight']) / t['area']
        if s == 'f':
            R, r0, H = t['big_radius'], t['small_radius'], t['height']
            rho = r0 + ((R - r0) * h) / H
            K = (r0 * r0 + r0 * rho) + rho * rho
            return (((h * PI) * K) / 3) / t['capacity']
        if s == 'g':
            R, r0, H = t['big_radius'], t['small_radius'], t['height']
            Xv = (R * R) * h
            Y = r0 * r0 - R * R
            Z = (H * H) * h - ((H * 2) * h) * h
            W = (((h * 4) * h) * h) / 3
            return ((Xv + (Y * (Z + W)) / (H * H)) * PI) / t['capacity']
        if s == 'h':
            r = t['radius']
            C = (t['horiz'] - t['depth']) * self.seg(r, r - h)
            E = ((h * PI) * h) * (r - h / 3)
            return (C + E) / t['capacity']
        if s == 'i':
            A = self.seg(t['radius'], t['radius'] - h)
            Vh = self.dish(h, t['radius'], t['head_depth'])
            return (A * t['cyl_len'] + Vh * 2) / t['capacity']
        raise AssertionError(s)

    def dish(self, h, R, d):
        mir = h > R
        hp = 2 * self.t['radius'] - h if mir else h
        Vf = ((d * PI) * ((R * 3) * R + d * d)) / 6
        total = 0.0
        step = d * 0.001
        if d > 0 and math.isfinite(d) and step > 0:
            Rs = ((R * R + d * d) * 0.5) / d
            e = R - hp
            z = 0.0
            while z <= d:
                u = (Rs - d) + z
                q = Rs * Rs - u * u
                rho = math.sqrt(q) if q > 0 else 0.0
                if abs(e) > rho:
                    break
                if rho > 0:
                    total = total + self.seg(rho, e) * step
                z = z + step
        return Vf - total if mir else total

    def stick_for(self, lo, hi, target, tol):
        n = 0
        while True:
            mid = lo + (hi - lo) * 0.5
            f = self.fill(mid)
            d = abs(f - target)
            if not d > tol:
                return mid
            if f <= target:
                lo = mid
            else:
                hi = mid
            n += 1
            if n > 500:
                return mid

    PROMPTS = {
        'a': [('Tank diameter', 10, 'depth')],
        'b': [('Tank diameter', 10, 'depth')],
        'c': [('Tank horizontal dimension', 10, 'horiz'), ('Tank vertical dimension', 7, 'vert')],
        'd': [('Tank horizontal dimension', 4, 'horiz'), ('Tank vertical dimension', 10, 'vert')],
        'e': [('Tank horizontal dimension', 10, 'horiz'), ('Tank vertical dimension', 4, 'vert')],
        'f': [('Diameter of bucket big end', 4, 'big_diam'), ('Diameter of bucket small end', 3, 'small_diam'),
              ('Vertical height of bucket', 6, 'height')],
        'g': [('Diameter of barrel at middle', 8, 'big_diam'), ('Diameter of barrel at end(s)', 6, 'small_diam'),
              ('Vertical height of barrel', 5, 'height')],
        'h': [('Tank diameter', 10, 'depth'), ('Tank length', 20, 'horiz')],
        'i': [('Tank diameter', 100, 'depth'), ('(Maximum) Tank length over ends', 1000, 'overall_len'),
              ('Length of cylindrical portion of tank', 800, 'cyl_len')],
    }
    # (dimension, earlier dimension, must be at least it)
    RULES = {'d': (1, 0, True), 'e': (1, 0, False), 'h': (1, 0, True), 'i': (2, 1, False)}

    def dim_ok(self, k, v, typed):
        if not (0.000001 <= v <= 1000000000):
            return False
        rule = self.RULES.get(self.shape)
        if rule and rule[0] == k:
            other = typed[rule[1]]
            return v >= other if rule[2] else v <= other
        return True

    SOLID = {'b': 'tank', 'f': 'bucket', 'g': 'barrel', 'h': 'tank', 'i': 'tank'}

    def derive(self):
        t, s = self.t, self.shape
        if s in 'abhi':
            t['radius'] = t['depth'] * 0.5
        if s == 'a':
            t['area'] = (t['radius'] * PI) * t['radius']
        elif s == 'b':
            r = t['radius']
            t['capacity'] = (((r * PI4) * r) * r) / 3
        elif s == 'c':
            t['depth'] = t['vert']
            t['horiz'] = t['horiz'] * 0.5
            t['vert'] = t['vert'] * 0.5
            t['area'] = (t['horiz'] * PI) * t['vert']
        elif s == 'd':
            t['depth'] = t['vert']
            t['radius'] = t['horiz'] * 0.5
            t['straight'] = t['vert'] - t['horiz']
            t['area'] = (t['radius'] * PI) * t['radius'] + t['straight'] * t['horiz']
        elif s == 'e':
            t['depth'] = t['vert']
            t['radius'] = t['vert'] * 0.5
            t['straight'] = t['horiz'] - t['vert']
            t['area'] = (t['radius'] * PI) * t['radius'] + t['straight'] * t['vert']
        elif s in 'fg':
            t['big_radius'] = t['big_diam'] * 0.5
            t['small_radius'] = t['small_diam'] * 0.5
            t['depth'] = t['height']
            R, r = t['big_radius'], t['small_radius']
            if s == 'f':
                S = (r * r + r * R) + R * R
                t['capacity'] = ((t['height'] * PI) * S) / 3
            else:
                t['capacity'] = ((t['height'] * PI) * ((R * 2) * R + r * r)) / 3
        elif s == 'h':
            r = t['radius']
            t['capacity'] = ((r * PI) * r) * ((t['horiz'] - t['depth']) + (4 * r) / 3)
        elif s == 'i':
            r = t['radius']
            d = t['head_depth'] = (t['overall_len'] - t['cyl_len']) * 0.5
            hv = ((d * PI) * ((r * 3) * r + d * d)) / 6
            t['capacity'] = ((r * PI) * r) * t['cyl_len'] + hv * 2

    MENU = ['A - horizontal cylindrical tank', 'B - spherical tank', 'C - elliptical tank',
            'D - vertical cartouche', 'E - horizontal cartouche', 'F - bucket (conic frustum)',
            'G - barrel (elliptical sides)', 'H - horizontal cylindrical tank with hemispherical ends',
            'I - horizontal cylindrical tank with dished ends']

    def run(self):
        self.w('TANK VOLUME FRACTION FROM DIPSTICK READING\n\n')
        for m in self.MENU:
            self.w(m + '\n')
        while True:
            self.w('(A-I) ? ')
            k = self.inp.key()
            if k is None:
                raise Ended()
            self.w('\n')
            if 65 <= k <= 90:
                k += 32
            if 97 <= k <= 105:
                break
            self.w('\aNOT A VALID OPTION\n')
        self.shape = chr(k)
        typed = []
        for k, (label, default, field) in enumerate(self.PROMPTS[self.shape]):
            while True:
                v = self.vin(label, default, '')
                if self.dim_ok(k, v, typed):
                    break
                self.w('\aINPUT MAKES NO SENSE. Try again.\n')
            typed.append(v)
            self.t[field] = v
        self.derive()
        if self.shape in self.SOLID:
            self.w('Total volume of %s = %.3f\n' % (self.SOLID[self.shape], self.t['capacity']))
        depth = self.t['depth']
        while True:
            stick = self.vin('Wetted dipstick length', depth / 3, '')
            if stick >= 0 and not stick > depth:
                break
            self.w('\aINPUT MAKES NO SENSE. Try again.\n')
        self.w('\nTank has %.2f%% of its full capacity remaining\n' % (self.fill(stick) * 100))
        self.w('\nCalibration of dip stick as function of tank volume.\n\n')
        while True:
            inc = self.vin('Percentage increment of tank volume', 10, '%')
            if inc > 0 and not inc > 100 and not inc < 0.01:
                break
            self.w('\aINPUT MAKES NO SENSE. Try again.\n')
        pct = inc
        while pct <= 100 - inc:
            st = self.stick_for(0, depth, pct * 0.01, 0.00001)
            self.w('Tank volume = %.2f%%, stick wetted length = %.2f\n' % (pct, st))
            pct = pct + inc
        self.w('Tank volume = %.2f%%, stick wetted length = %.2f\n' % (100, depth))
        return 0


def model(data):
    d = Dialogue(data)
    try:
        status = d.run()
    except Ended:
        d.w('\n')
        status = 1
    return ''.join(d.out).encode('latin-1'), status


def main():
    if len(sys.argv) == 3 and sys.argv[1] == '--write':
        import glob
        import os
        for name in sorted(glob.glob(os.path.join(sys.argv[2], '*.in'))):
            with open(name, 'rb') as f:
                out, status = model(f.read())
            base = name[:-3]
            with open(base + '.out', 'wb') as f:
                f.write(out)
            with open(base + '.status', 'w') as f:
                f.write('%d\n' % status)
        return 0
    out, status = model(sys.stdin.buffer.read())
    sys.stdout.buffer.write(out)
    return status


if __name__ == '__main__':
    sys.exit(main())

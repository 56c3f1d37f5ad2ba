"""The program's fills of lying and standing tanks against the mpmath
reference (tanks.py) where the numerics are weakest: nearly empty,
nearly full, where the surface's distance from the axis meets a
torispherical head's junction of crown and knuckle, heads of extreme
crown radius and depth; and two levels once found wrong.

Run: python3 check_fills.py PROGRAM. Each fill must lie within 2e-14 of
the capacity of the reference and, below a thousandth of the depth,
within 2e-15 of its own value."""
import json
import subprocess
import sys

from mpmath import mpf

import tanks

program = sys.argv[1]


def fill(args):
    out = subprocess.run([program, 'fill', *args, '--format', 'json'], capture_output=True, text=True, check=True)
    return json.loads(out.stdout)


def junction(head, D):
    h = tanks.Head(head, D)
    if h.kind != 'torispherical':
        return None
    c0 = h.R - h.rk
    return c0 * h.Rc / (h.Rc - h.rk)


cases = []
for D, L, head in [(1, 0.000001, 'korbbogen'), (2, 3, '80-10'), (2, 3, 'asme-fd'), (10, 30, 'torispherical:1000,0.3'),
                   (10, 30, 'torispherical:50,0.01'), (2, 5, 'klopper'), (3, 4, 'spherical:0.05'),
                   (10, 30, 'conical:3'), (10, 30, 'conical:10000'), (2, 5, 'ellipsoidal'), (2, 1, '80-6')]:
    levels = [mpf('1e-12'), mpf('1e-9'), mpf('1e-6'), mpf('1e-3')]
    levels += [D - x for x in levels]
    J = junction(head, D)
    if J is not None:
        R = mpf(D) / 2
        for d in ['1e-2', '1e-4', '1e-6', '1e-8', '1e-10', '1e-12']:
            for side in (-1, 1):
                e = J * (1 + side * mpf(d))
                levels += [R - e, R + e]
    cases += [('horizontal', D, L, head, lv) for lv in levels]
cases.append(('horizontal', 1, 0.000001, 'korbbogen', mpf('0.9284829721352229')))
cases.append(('horizontal', 10, 30, 'torispherical:1000,0.3', mpf(7)))
for D, H, bottom in [(1, 0.1, 'conical:1'), (3, 4, 'asme-fd'), (2, 2, 'spherical:0.3')]:
    for lv in ['1e-12', '1e-6', '0.5']:
        cases.append(('vertical', D, H, bottom, mpf(lv)))

worst_cap = worst_self = 0
failed = 0
for shape, D, L, head, level in cases:
    text = tanks.mp.nstr(level, 17, strip_zeros=False, min_fixed=-30, max_fixed=30)
    level = mpf(text)   # the level exactly as the program reads it
    args = [shape, str(D), str(L), '--ends', head, '--stick', text]
    got = fill(args)
    ref, cap = (tanks.horizontal if shape == 'horizontal' else tanks.vertical)(D, L, head, head, level)
    err = abs(mpf(got['volume']) - ref)
    of_cap = err / cap
    worst_cap = max(worst_cap, of_cap)
    bad = of_cap > mpf('2e-14')
    if level < mpf(D) * mpf('1e-3') and ref > 0:
        of_self = err / ref
        worst_self = max(worst_self, of_self)
        bad = bad or of_self > mpf('2e-15')
    if bad:
        failed += 1
        print(f'FAILED {" ".join(args)}: {got["volume"]} against {tanks.mp.nstr(ref, 20)}'
              f' ({tanks.mp.nstr(of_cap, 3)} of the capacity)')
print(f'{len(cases)} fills: at most {tanks.mp.nstr(worst_cap, 3)} of the capacity, '
      f'{tanks.mp.nstr(worst_self, 3)} of itself near empty')
print(f'{len(cases) - failed} passed, {failed} failed')
sys.exit(1 if failed else 0)

"""Tilted lying tanks with every head, at random tilts, dip points and
readings, against the 50-digit reference (tanks.py): the volume within
1e-12 of the capacity, the depth at the opening, and the ullage, offset
and reference height agreeing with the stick.

Run: python3 check_tilted.py PROGRAM"""
import json
import random
import subprocess
import sys

from mpmath import mpf

import tanks

tanks.mp.dps = 30
program = sys.argv[1]
rng = random.Random(2027)
heads = ['flat', 'hemispherical', 'ellipsoidal', 'ellipsoidal:0.3', 'spherical:0.4', 'conical:0.7', 'conical:25deg',
         'asme-fd', '80-10', '80-6', 'klopper', 'korbbogen', 'torispherical:3,0.02']


def run(args):
    p = subprocess.run([program, *args, '--format', 'json'], capture_output=True, text=True)
    return p.returncode, (json.loads(p.stdout) if p.returncode == 0 else p.stderr)


def num(x):
    return repr(float(x))


failed = passed = 0
worst = 0
for n in range(60):
    left, right = rng.choice(heads), rng.choice(heads)
    D, L = num(rng.uniform(1, 3)), num(rng.uniform(2, 10))
    tilt = num(rng.choice([-1, 1]) * rng.choice([1e-6, 1e-3, rng.uniform(0, 0.1), 0.1]))
    dip = num(rng.choice([0, float(L), rng.uniform(0, float(L))]))
    tank = ['horizontal', D, L, '--left', left, '--right', right, '--tilt', tilt, '--dip-at', dip]
    status, first = run(['fill', *tank, '--stick', '0'])
    if status != 0:
        if 'would meet' not in first:
            print('FAILED', ' '.join(tank), first)
            failed += 1
        continue
    depth = first['depth']
    for share in [0, 1e-9, 0.003, rng.random(), 0.5, 0.999, 1]:
        reading = num(depth * share)
        status, got = run(['fill', *tank, '--stick', reading])
        ref, cap, ref_depth = tanks.tilted(D, L, left, right, tilt, dip, reading)
        err = abs(mpf(got['volume']) - ref) / cap
        worst = max(worst, err)
        ok = err < mpf('1e-12') and abs(mpf(depth) - ref_depth) < mpf('1e-12') * ref_depth
        # The same level read as ullage, and with a zero and a reference point.
        u = num(float(depth) - float(reading))
        _, by_ullage = run(['fill', *tank, '--ullage', u])
        ok = ok and abs(by_ullage['volume'] - got['volume']) <= 1e-12 * float(cap)
        if float(reading) > 0.25 * float(depth):
            _, zeroed = run(['fill', *tank, '--offset', num(0.2 * float(depth)),
                             '--stick', num(float(reading) - 0.2 * float(depth))])
            _, ref_h = run(['fill', *tank, '--reference-height', num(2 * float(depth)),
                            '--ullage', num(2 * float(depth) - float(reading))])
            for other in (zeroed, ref_h):
                ok = ok and abs(other['volume'] - got['volume']) <= 1e-12 * float(cap)
        if ok:
            passed += 1
        else:
            failed += 1
            print('FAILED', ' '.join(tank), '--stick', reading, got['volume'], tanks.mp.nstr(ref, 17),
                  tanks.mp.nstr(err, 3), depth, tanks.mp.nstr(ref_depth, 17))
print(f'tilted fills: at most {tanks.mp.nstr(worst, 3)} of the capacity')
print(f'{passed} passed, {failed} failed')
sys.exit(1 if failed else 0)

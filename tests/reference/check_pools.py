"""Small pools in the lower head of a tilted lying tank, where the surface
meets the head's wall twice close together, at either end and many tilts,
against tanks.pool (the tank as rings about its axis, not slices along it):
the volume within 1e-12 of the capacity, and within 1e-9 of the pool
where that is more than 1e-15 of the capacity.

Run: python3 check_pools.py PROGRAM"""
import json
import subprocess
import sys

from mpmath import mpf

import tanks

tanks.mp.dps = 30
program = sys.argv[1]
heads = ['hemispherical', 'ellipsoidal', 'ellipsoidal:0.3', 'spherical:0.4', 'conical:0.7', 'asme-fd', '80-10',
         'torispherical:3,0.02']
failed = passed = 0
worst = 0
D, L = '2', '8'
for head in heads:
    for tilt in ['0.0001', '0.001', '0.01', '0.05', '0.07928', '0.1']:
        for end in (1, -1):
            t = str(end * float(tilt))
            dip = tilt if end > 0 else repr(float(L) - float(tilt))
            tank = ['horizontal', D, L, '--left', head if end > 0 else 'flat', '--right', 'flat' if end > 0 else head,
                    '--tilt', t, '--dip-at', dip]
            for reading in ['1e-8', '1e-6', '0.0001', '0.003', '0.02']:
                p = subprocess.run([program, 'fill', *tank, '--stick', reading, '--format', 'json'],
                                   capture_output=True, text=True)
                if p.returncode != 0:
                    print('FAILED', ' '.join(tank), reading, p.stderr.strip())
                    failed += 1
                    continue
                got = json.loads(p.stdout)['volume']
                made = tanks.pool(D, L, tank[4], tank[6], t, dip, reading)
                if made is None:
                    continue
                ref, cap = made
                err = abs(mpf(got) - ref)
                worst = max(worst, err / cap)
                if err <= mpf('1e-12') * cap and err <= max(mpf('1e-9') * ref, mpf('1e-15') * cap):
                    passed += 1
                else:
                    failed += 1
                    print('FAILED', ' '.join(tank), '--stick', reading, got, tanks.mp.nstr(ref, 17),
                          tanks.mp.nstr(err / ref if ref else err, 3))
print(f'small pools: at most {tanks.mp.nstr(worst, 3)} of the capacity')
print(f'{passed} passed, {failed} failed')
sys.exit(1 if failed else 0)

"""Tanks of a shell and standard heads, computed again with mpmath at 50
digits: the reference for the program's lying and standing tanks.

Nothing here is taken from the program: each head is its wall's radius
rho(z) at a distance z beyond the tangent line, a lying tank's liquid is
the integral along its axis of the circular segments below the surface,
and a standing tank's the integral of pi rho^2 up the axis.
"""
from mpmath import mp, mpf, sqrt, acos, pi, quad, atan

mp.dps = 50


class Head:
    """A head as the command line writes it, on a shell of diameter D."""

    def __init__(self, text, D):
        D = mpf(D)
        R = D / 2
        self.R = R
        name, _, args = text.lower().partition(':')
        named = {'asme-fd': (1, '0.06'), '80-10': ('0.8', '0.1'), '80-6': ('0.8', '0.06'),
                 'klopper': (1, '0.1'), 'korbbogen': ('0.8', '0.154')}
        self.kind = name
        self.rise = mpf(0)
        if name in named:
            self.kind = 'torispherical'
            f, k = named[name]
            self._tori(D, mpf(f), mpf(k))
        elif name == 'torispherical':
            f, k = args.split(',')
            self._tori(D, mpf(f), mpf(k))
        elif name == 'flat':
            self.a = mpf(0)
        elif name == 'hemispherical':
            self.a = R
        elif name == 'ellipsoidal':
            self.a = mpf(args) if args else D / 4
        elif name == 'spherical':
            self.a = mpf(args)
            self.Rs = (R * R + self.a * self.a) / (2 * self.a)
        elif name == 'conical':
            if args.endswith('deg'):
                self.a = R * mp.tan(mpf(args[:-3]) * pi / 180)
            else:
                self.a = mpf(args)
        else:
            raise ValueError(text)

    def _tori(self, D, F, K):
        R = D / 2
        self.Rc, self.rk = F * D, K * D
        c0 = R - self.rk
        self.a = self.Rc - sqrt((self.Rc - self.rk) ** 2 - c0 ** 2)
        self.rise = (self.Rc - self.a) * self.rk / (self.Rc - self.rk)

    def rho(self, z):
        """The wall's radius at z beyond the tangent line, 0 <= z <= a."""
        R, a = self.R, self.a
        if z <= 0:
            return R
        if z >= a:
            return mpf(0)
        k = self.kind
        if k in ('hemispherical', 'ellipsoidal'):
            return R * sqrt(1 - (z / a) ** 2)
        if k == 'spherical':
            u = z + self.Rs - a
            return sqrt(max(mpf(0), self.Rs ** 2 - u * u))
        if k == 'conical':
            return R * (1 - z / a)
        if z <= self.rise:
            return (R - self.rk) + sqrt(max(mpf(0), self.rk ** 2 - z * z))
        u = z - (a - self.Rc)
        return sqrt(max(mpf(0), self.Rc ** 2 - u * u))

    def breaks(self):
        return [self.rise] if self.kind == 'torispherical' else []


def seg(r, t):
    """The area of a disc of radius r below a chord t below its centre."""
    if t >= r:
        return mpf(0)
    if t <= -r:
        return pi * r * r
    return r * r * acos(t / r) - t * sqrt(r * r - t * t)


def root(f, lo, hi):
    """Where the increasing or decreasing f changes sign in [lo, hi]."""
    flo = f(lo) > 0
    for _ in range(200):
        mid = (lo + hi) / 2
        if (f(mid) > 0) == flo:
            lo = mid
        else:
            hi = mid
    return (lo + hi) / 2


def integrate(f, points):
    pts = sorted(set(points))
    return sum(quad(f, [p, q]) for p, q in zip(pts, pts[1:]) if q > p)


def head_lying(h, level):
    """The liquid in a lying head whose surface is `level` above the shell's
    lowest line."""
    if h.a == 0:
        return mpf(0)
    e = h.R - level
    pts = [0, h.a] + h.breaks()
    if abs(e) < h.R:
        pts.append(root(lambda z: h.rho(z) - abs(e), mpf(0), h.a))
    return integrate(lambda z: seg(h.rho(z), e), pts)


def head_standing(h, z):
    if h.a == 0:
        return mpf(0)
    z = min(max(mpf(z), mpf(0)), h.a)
    # z above the lowest point is a - z beyond the tangent line
    return integrate(lambda u: pi * h.rho(u) ** 2, [h.a - z, h.a] + [b for b in h.breaks() if h.a - z < b < h.a])


def horizontal(D, L, left, right, level):
    """Volume and capacity of a lying tank at a level above its lowest line."""
    D, L, level = mpf(D), mpf(L), mpf(level)
    R = D / 2
    hs = [Head(left, D), Head(right, D)]
    cap = pi * R * R * L + sum(head_lying(h, D) for h in hs)
    v = seg(R, R - level) * L + sum(head_lying(h, level) for h in hs)
    return v, cap


def vertical(D, H, bottom, top, level):
    D, H, level = mpf(D), mpf(H), mpf(level)
    R = D / 2
    b, t = Head(bottom, D), Head(top, D)
    cap = pi * R * R * H + head_standing(b, b.a) + head_standing(t, t.a)
    v = head_standing(b, level)
    v += pi * R * R * min(max(level - b.a, mpf(0)), H)
    above = level - b.a - H
    if above > 0:
        v += head_standing(t, t.a) - head_standing(t, t.a - above)
    return v, cap


def tilted(D, L, left, right, tilt, dip_at, reading, width=None):
    """A lying tank turned by atan(tilt) about a horizontal axis across it,
    the right end up for a positive tilt, dipped at dip_at along the shell
    from the left tangent line: the liquid at a reading on a stick that
    stands on the lowest inside point below the opening, the capacity, and
    the inside height at the opening. x runs along the axis, y up from it
    in the tank's frame; a point's height is x sin + y cos."""
    D, L, tilt, X, reading = mpf(D), mpf(L), mpf(tilt), mpf(dip_at), mpf(reading)
    R = D / 2
    hs = [Head(left, D), Head(right, D)]
    th = atan(tilt)
    sn, cs = mp.sin(th), mp.cos(th)

    def radius(x):
        if x < 0:
            return hs[0].rho(-x) if -x < hs[0].a else mpf(0)
        if x > L:
            return hs[1].rho(x - L) if x - L < hs[1].a else mpf(0)
        return R

    # The vertical through the opening (X, R): points (u cos + w sin, -u sin + w cos).
    u = X * cs - R * sn
    top = X * sn + R * cs

    def inside(w):
        x, y = u * cs + w * sn, -u * sn + w * cs
        return abs(y) < radius(x)

    lo, hi = top - 2 * D, top - mpf('1e-30')
    for _ in range(300):
        mid = (lo + hi) / 2
        if inside(mid):
            hi = mid
        else:
            lo = mid
    foot = hi
    H = foot + reading

    def chord(x):
        return (H - x * sn) / cs

    xs = [-hs[0].a, mpf(0), L, L + hs[1].a]
    xs += [-b for b in hs[0].breaks()] + [L + b for b in hs[1].breaks()]
    # Where the surface touches the wall, top or bottom: sign changes of
    # chord -+ radius on a fine grid, then halving.
    pts = sorted(set(xs))
    grid = []
    for p, q in zip(pts, pts[1:]):
        grid += [p + (q - p) * k / 64 for k in range(64)]
    grid.append(pts[-1])
    for side in (-1, 1):
        g = lambda x: chord(x) - side * radius(x)
        for p, q in zip(grid, grid[1:]):
            if (g(p) > 0) != (g(q) > 0):
                a, b = p, q
                for _ in range(120):
                    m = (a + b) / 2
                    if (g(m) > 0) == (g(a) > 0):
                        a = m
                    else:
                        b = m
                xs.append((a + b) / 2)
    v = integrate(lambda x: seg(radius(x), -chord(x)), xs)
    cap = pi * R * R * L + sum(head_lying(h, D) for h in hs)
    scale = mpf(width) / D if width else 1
    return v * scale, cap * scale, top - foot


def reach(h, rho):
    """How far beyond the tangent line the head's wall reaches at the radius
    rho from the axis (the inverse of h.rho), 0 <= rho <= R."""
    R, a = h.R, h.a
    rho = min(rho, R)
    k = h.kind
    if a == 0:
        return mpf(0)
    if k in ('hemispherical', 'ellipsoidal'):
        return a * sqrt(max(mpf(0), 1 - (rho / R) ** 2))
    if k == 'spherical':
        return a - h.Rs + sqrt(h.Rs ** 2 - rho ** 2)
    if k == 'conical':
        return a * (1 - rho / R)
    if rho >= h.rho(h.rise):
        return sqrt(max(mpf(0), h.rk ** 2 - (rho - (R - h.rk)) ** 2))
    return a - h.Rc + sqrt(h.Rc ** 2 - rho ** 2)


def pool(D, L, left, right, tilt, dip_at, reading):
    """A low pool in a tilted lying tank, by another road than tilted(): the
    tank as rings about its axis. For the lower end on the left (a positive
    tilt; a negative one is the same tank seen from the other end), a ring of
    radius rho at the angle phi from the top, y = rho cos phi, is wet from
    the left head's wall, x = -reach(rho), to the surface, x = (H - y cos) /
    sin; the length over the ring, max(0, P - Q cos phi), integrates in
    closed form over phi, and the rings by quadrature over rho. The pool
    must not reach the right end. Returns the volume and the capacity, or
    None for a pool that reaches the right end."""
    D, L, tilt, X = mpf(D), mpf(L), mpf(tilt), mpf(dip_at)
    if tilt < 0:
        left, right, tilt, X = right, left, -tilt, L - X
    _, cap, depth = tilted(D, L, left, right, tilt, X, 0)
    R = D / 2
    h0 = Head(left, D)
    th = atan(tilt)
    sn, cs = mp.sin(th), mp.cos(th)
    top = X * sn + R * cs
    H = top - depth + mpf(reading)
    if not H + R * cs < L * sn:
        return None   # the pool reaches the right end

    def P(r):
        return H / sn + reach(h0, r)

    def Q(r):
        return r * cs / sn

    def ring(r):
        p, q = P(r), Q(r)
        if p >= q:
            return 2 * pi * p * r
        if p <= -q:
            return mpf(0)
        f = acos(p / q)
        return 2 * ((pi - f) * p + q * mp.sin(f)) * r

    pts = [mpf(0), R]
    if h0.kind == 'torispherical':
        pts.append(h0.rho(h0.rise))

    def bisect(f, lo, hi):
        up = f(lo) > 0
        for _ in range(200):
            mid = (lo + hi) / 2
            if (f(mid) > 0) == up:
                lo = mid
            else:
                hi = mid
        return (lo + hi) / 2

    # P - Q falls with rho; P + Q is concave (each head's wall is convex), so
    # it is positive on one interval around its highest point.
    d = lambda r: P(r) - Q(r)
    if d(0) > 0 > d(R):
        pts.append(bisect(d, mpf(0), R))
    s = lambda r: P(r) + Q(r)
    lo, hi = mpf(0), R
    for _ in range(200):
        m1, m2 = lo + (hi - lo) / 3, hi - (hi - lo) / 3
        if s(m1) < s(m2):
            lo = m1
        else:
            hi = m2
    top_r = (lo + hi) / 2
    if s(top_r) > 0:
        if s(0) < 0:
            pts.append(bisect(s, mpf(0), top_r))
        if s(R) < 0:
            pts.append(bisect(s, top_r, R))
    return integrate(ring, pts), cap

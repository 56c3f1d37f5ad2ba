// The npm package of the core: packed with npm pack, installed from its
// tarball into an empty folder with no network, and used from node, its
// numbers the native command line's.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { test } from 'node:test';

import { run } from './common.mjs';

const pkg = process.env.DIPSTICK_PACKAGE;

test('the packed core installs offline and computes as the command line', () => {
  const work = mkdtempSync(path.join(tmpdir(), 'dipstick-npm-'));
  try {
    const tarball = execFileSync('npm', ['pack', '--silent', '--pack-destination', work, pkg], { encoding: 'utf8' }).trim().split('\n').pop();
    const app = path.join(work, 'app');
    execFileSync('mkdir', ['-p', app]);
    writeFileSync(path.join(app, 'package.json'), '{"name":"app","private":true}');
    execFileSync('npm', ['install', '--offline', '--no-audit', '--no-fund', path.join(work, tarball)], { cwd: app, stdio: 'ignore' });
    writeFileSync(path.join(app, 'use.js'), `
      const { load } = require('dipstick-core');
      load().then((core) => {
        const tank = core.tank({ shape: 'horizontal', dims: ['2.5', '8'], ends: 'asme-fd', tilt: '0.01', dip_at: '2', unit: 'm' });
        let refused = '';
        try { core.tank({ shape: 'a', dims: ['0'] }); } catch (e) { refused = e.message; }
        const again = core.tank({ tank: tank.toml('diesel') });
        console.log(JSON.stringify({ fill: tank.fill(1.2), depth: tank.depth, table: tank.table({ increment: 25 }).csv,
          refused, again: again.fill(1.2) }));
      });`);
    const got = JSON.parse(execFileSync('node', ['use.js'], { cwd: app, encoding: 'utf8' }));
    const args = ['horizontal', '2.5', '8', '--ends', 'asme-fd', '--tilt', '0.01', '--dip-at', '2', '--unit', 'm'];
    const native = JSON.parse(run(['fill', ...args, '--stick', '1.2', '--format', 'json']));
    assert.ok(Math.abs(got.fill.percent - native.percent) <= 4e-14, `${got.fill.percent} / ${native.percent}`);
    assert.equal(got.depth, native.depth);
    assert.deepEqual(got.again, got.fill);
    assert.equal(got.table.split('\r\n').length, run(['table', ...args, '--increment', '25', '--format', 'csv']).split('\r\n').length);
    assert.match(got.refused, /Tank diameter: must lie between 0.000001 and 1000000000, not 0/);
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
});

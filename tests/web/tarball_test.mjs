// The site's source tarball is the tree as committed, with its working
// changes: the files git tracks, never a stray file beside them.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import test from 'node:test';
import { fileURLToPath } from 'node:url';

const script = fileURLToPath(new URL('../../src/hosts/web/web_site.cmake', import.meta.url));
const template = fileURLToPath(new URL('../../src/hosts/web/page/reelix_sw.js.in', import.meta.url));

test('the source tarball takes the tracked files only', () => {
  const top = mkdtempSync(join(tmpdir(), 'reelix-tarball-'));
  try {
    const source = join(top, 'source');
    const site = join(top, 'site');
    mkdirSync(join(source, 'src'), { recursive: true });
    mkdirSync(site);
    const git = (...args) => execFileSync('git', ['-C', source, ...args], { encoding: 'utf8' });
    git('init', '-q');
    writeFileSync(join(source, 'src', 'game.cpp'), 'committed\n');
    writeFileSync(join(source, 'README.md'), 'committed\n');
    git('add', '.');
    git('-c', 'user.name=t', '-c', 'user.email=t@t', 'commit', '-qm', 'first');
    // A working change to a tracked file, and stray files beside them.
    writeFileSync(join(source, 'README.md'), 'changed\n');
    writeFileSync(join(source, 'notes.txt'), 'not for publishing\n');
    writeFileSync(join(source, 'src', 'key.pem'), 'secret\n');
    // The site's files, as the build leaves them.
    const files = ['index.html', 'page.js', 'reelix.js', 'reelix.wasm', 'reelix.data', 'icon-32.png',
      'icon-180.png', 'icon-192.png', 'icon-512.png', 'reelix.txt'];
    for (const f of files) writeFileSync(join(site, f), f);
    execFileSync('cmake', [`-DSITE=${site}`, `-DSOURCE=${source}`, `-DTEMPLATE=${template}`,
      '-DPAGE=index.html;page.js', '-P', script]);
    const listed = execFileSync('tar', ['-tzf', join(site, 'reelix-source.tar.gz')], { encoding: 'utf8' })
      .trim().split('\n').sort();
    assert.deepEqual(listed, ['reelix/README.md', 'reelix/src/game.cpp']);
    const readme = execFileSync('tar', ['-xzOf', join(site, 'reelix-source.tar.gz'), 'reelix/README.md'],
      { encoding: 'utf8' });
    assert.equal(readme, 'changed\n');
  } finally {
    rmSync(top, { recursive: true, force: true });
  }
});

// The page's server against hostile requests: links out of the folder, a FIFO,
// methods other than GET and HEAD, a large body, another site's host name,
// and a port it cannot have.
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { request } from 'node:http';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import test from 'node:test';
import { fileURLToPath } from 'node:url';
import { hostNames, serve } from '../../tools/serve/web_serve.mjs';

const tool = fileURLToPath(new URL('../../tools/serve/web_serve.mjs', import.meta.url));
const top = mkdtempSync(join(tmpdir(), 'reelix-serve-'));
const site = join(top, 'site');
mkdirSync(join(site, 'sub'), { recursive: true });
writeFileSync(join(site, 'index.html'), '<p>the page</p>\n');
writeFileSync(join(site, 'sub', 'inner.js'), 'inner\n');
writeFileSync(join(top, 'CMakeCache.txt'), 'beside the site\n');
symlinkSync('/etc/passwd', join(site, 'passwd'));
symlinkSync('/', join(site, 'root'));
symlinkSync('..', join(site, 'up'));
symlinkSync('sub/inner.js', join(site, 'inside.js'));
execFileSync('mkfifo', [join(site, 'fifo')]);

const { server, url } = await serve(site, 0);
const port = server.address().port;
test.after(() => {
  server.close();
  rmSync(top, { recursive: true, force: true });
});

// One request with exactly these headers; the status and the body.
function ask({ method = 'GET', path = '/', host = `127.0.0.1:${port}`, headers = {}, send = null } = {}) {
  return new Promise((ok, fail) => {
    const req = request({ host: '127.0.0.1', port, method, path, setHost: false, headers: { ...(host ? { Host: host } : {}), ...headers } },
      (res) => {
        let text = '';
        res.setEncoding('utf8');
        res.on('data', (d) => { text += d; });
        res.on('end', () => ok({ status: res.statusCode, body: text, headers: res.headers }));
      });
    req.on('error', fail);
    if (send) send(req);
    else req.end();
  });
}

test('hostile requests', async (t) => {
  const CASES = [
    { what: 'the page', path: '/', status: 200, body: '<p>the page</p>\n' },
    { what: 'a file in a folder', path: '/sub/inner.js', status: 200, body: 'inner\n' },
    { what: 'a link that stays inside', path: '/inside.js', status: 200, body: 'inner\n' },
    { what: 'a link to a system file', path: '/passwd', status: 404 },
    { what: 'a link to the root folder', path: '/root/etc/passwd', status: 404 },
    { what: 'a link to the folder above', path: '/up/CMakeCache.txt', status: 404 },
    { what: 'dot segments', path: '/../CMakeCache.txt', status: 404 },
    { what: 'encoded dot segments', path: '/%2e%2e/CMakeCache.txt', status: 404 },
    { what: 'an encoded slash', path: '/..%2fCMakeCache.txt', status: 404 },
    { what: 'a NUL', path: '/index.html%00.js', status: 400 },
    { what: 'a bad escape', path: '/%zz', status: 400 },
    { what: 'a folder', path: '/sub', status: 404 },
    { what: 'a FIFO', path: '/fifo', status: 404 },
    { what: 'HEAD', method: 'HEAD', path: '/', status: 200, body: '' },
    { what: 'POST', method: 'POST', status: 405 },
    { what: 'OPTIONS', method: 'OPTIONS', status: 405 },
    { what: 'DELETE', method: 'DELETE', path: '/index.html', status: 405 },
    { what: 'localhost', host: `localhost:${port}`, status: 200 },
    { what: 'the IPv6 loopback', host: `[::1]:${port}`, status: 200 },
    { what: 'another site rebound to this address', host: `evil.example:${port}`, status: 421 },
    { what: 'the right name on another port', host: `127.0.0.1:${port + 1}`, status: 421 },
    { what: 'no port', host: '127.0.0.1', status: 421 },
    { what: 'no host', host: null, status: 400 },
  ];
  for (const c of CASES)
    await t.test(c.what, async () => {
      const r = await ask(c);
      assert.equal(r.status, c.status, r.body);
      if (c.body !== undefined) assert.equal(r.body, c.body);
      if (c.status === 405) assert.equal(r.headers.allow, 'GET, HEAD');
    });

  await t.test('a large body is answered before it is sent, and never read', async () => {
    for (const method of ['POST', 'GET']) {
      let sent = 0;
      const r = await ask({
        method,
        headers: { 'Content-Length': String(50 * 1024 * 1024) },
        send: (req) => {
          req.on('error', () => {});
          sent = 64 * 1024;
          req.write(Buffer.alloc(sent));
        },
      });
      assert.ok(r.status === 405 || r.status === 413, `${method}: ${r.status}`);
      assert.equal(sent, 64 * 1024);
    }
  });

  await t.test('FIFOs wedge nothing', async () => {
    const fifos = await Promise.all(Array.from({ length: 8 }, () => ask({ path: '/fifo' })));
    assert.deepEqual(fifos.map((r) => r.status), Array(8).fill(404));
    assert.equal((await ask()).status, 200);
  });
});

test('on the default port a Host without the port is this machine', () => {
  assert.deepEqual(hostNames(80).sort(),
    ['127.0.0.1', '127.0.0.1:80', '[::1]', '[::1]:80', 'localhost', 'localhost:80']);
  assert.deepEqual(hostNames(8080).sort(), ['127.0.0.1:8080', '[::1]:8080', 'localhost:8080']);
});

test('a port it cannot have ends in one line and status 1', async (t) => {
  const taken = createServer();
  await new Promise((ok) => taken.listen(0, '127.0.0.1', ok));
  const CASES = [
    { what: 'a port in use', port: String(taken.address().port), says: /is in use/ },
    { what: 'not a number', port: 'abc', says: /must be a number/ },
    { what: 'out of range', port: '70000', says: /must be a number/ },
    { what: 'no such folder', port: '0', dir: join(top, 'none'), says: /no folder/ },
  ];
  try {
    for (const c of CASES)
      await t.test(c.what, () => {
        const r = spawnSync(process.execPath, [tool, c.dir ?? site, c.port], { encoding: 'utf8', timeout: 10000 });
        assert.equal(r.status, 1, r.stderr);
        assert.match(r.stderr, c.says);
        assert.equal(r.stderr.trimEnd().split('\n').length, 1, r.stderr);
        assert.equal(r.stdout, '');
      });
  } finally {
    taken.close();
  }
});

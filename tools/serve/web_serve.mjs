// Serves a folder of static files on 127.0.0.1: `node web_serve.mjs DIR [PORT]`.
// Port 0 takes any free port; the address is printed as the first line.
//
// Only what the folder itself holds is served: a path is resolved through
// its links and refused if it ends outside the folder, only regular files are
// read (never a FIFO or a device), only GET and HEAD are answered (a request
// body is never read), and only requests addressed to this machine by name
// (127.0.0.1, localhost or [::1] with this port) are answered, so a page of
// another site that rebinds its name to this address reads nothing.
import { constants, createReadStream } from 'node:fs';
import { open, realpath } from 'node:fs/promises';
import { createServer } from 'node:http';
import { extname, join, sep } from 'node:path';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.css': 'text/css; charset=utf-8',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
  '.webmanifest': 'application/manifest+json',
  '.txt': 'text/plain; charset=utf-8',
  '.gz': 'application/gzip',
};

class Refusal extends Error {
  constructor(status, text) {
    super(text);
    this.status = status;
  }
}

// The real path of the file a request names, inside the real root.
async function fileFor(root, url) {
  let path;
  try {
    path = decodeURIComponent(new URL(url, 'http://host').pathname);
  } catch {
    throw new Refusal(400, 'bad request');
  }
  if (path.includes('\0')) throw new Refusal(400, 'bad request');
  if (path.endsWith('/')) path += 'index.html';
  let real;
  try {
    real = await realpath(join(root, path));
  } catch {
    throw new Refusal(404, 'not found');
  }
  if (!real.startsWith(root.endsWith(sep) ? root : root + sep)) throw new Refusal(404, 'not found');
  return real;
}

// The Host headers that name this machine on that port. On the default port
// clients leave the port out.
export function hostNames(port) {
  const names = [];
  for (const name of ['127.0.0.1', 'localhost', '[::1]']) {
    names.push(`${name}:${port}`);
    if (port === 80) names.push(name);
  }
  return names;
}

// `cacheControl` is what browsers are told about keeping files: by default
// they ask again every time (a test may play a host that lets them keep files).
export async function serve(dir, port = 0, { cacheControl = 'no-cache' } = {}) {
  const root = await realpath(dir);
  const hosts = new Set();
  const server = createServer(async (req, res) => {
    const refuse = (status, text, headers = {}) => {
      // A body the client still sends is not waited for.
      res.writeHead(status, { 'Content-Type': 'text/plain', Connection: 'close', ...headers });
      res.end(text + '\n');
    };
    if (!hosts.has(String(req.headers.host).toLowerCase())) return refuse(421, 'wrong host');
    if (req.method !== 'GET' && req.method !== 'HEAD') return refuse(405, 'method not allowed', { Allow: 'GET, HEAD' });
    if (req.headers['transfer-encoding'] || Number(req.headers['content-length'] || 0) > 0)
      return refuse(413, 'a request body is not accepted');
    let handle = null;
    try {
      const file = await fileFor(root, req.url);
      // Opened without waiting (a FIFO that appeared meanwhile opens at once)
      // and looked at through the descriptor that is read.
      handle = await open(file, constants.O_RDONLY | constants.O_NONBLOCK | constants.O_NOFOLLOW);
      const info = await handle.stat();
      if (!info.isFile()) throw new Refusal(404, 'not found');
      res.writeHead(200, {
        'Content-Type': TYPES[extname(file)] || 'application/octet-stream',
        'Content-Length': info.size,
        'Cache-Control': cacheControl,
        'X-Content-Type-Options': 'nosniff',
      });
      if (req.method === 'HEAD') {
        res.end();
        return;
      }
      // The stream closes the file when it ends, fails or is cut short.
      const stream = createReadStream(null, { fd: handle, autoClose: true });
      handle = null;
      stream.on('error', () => res.destroy());
      res.on('close', () => stream.destroy());
      stream.pipe(res);
    } catch (e) {
      if (handle) await handle.close().catch(() => {});
      if (res.headersSent) res.destroy();
      else if (e instanceof Refusal) refuse(e.status, e.message);
      else refuse(404, 'not found');
    }
  });
  await new Promise((ok, fail) => {
    server.once('error', fail);
    server.listen(port, '127.0.0.1', () => {
      server.off('error', fail);
      ok();
    });
  });
  for (const name of hostNames(server.address().port)) hosts.add(name);
  const bound = server.address().port;
  return { server, url: `http://127.0.0.1:${bound}/` };
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const [dir = '.', portText = '8080'] = process.argv.slice(2);
  const port = /^[0-9]{1,5}$/.test(portText) ? Number(portText) : NaN;
  const stop = (line) => {
    console.error(`web_serve: ${line}`);
    process.exit(1);
  };
  if (!(port <= 65535)) stop(`the port must be a number from 0 to 65535, not "${portText}"`);
  try {
    const { url } = await serve(dir, port);
    console.log(url);
  } catch (e) {
    if (e.code === 'EADDRINUSE') stop(`port ${port} on 127.0.0.1 is in use (choose another, e.g. make web-serve WEB_PORT=8081)`);
    if (e.code === 'EACCES') stop(`port ${port} on 127.0.0.1 needs privileges this user has not got`);
    if (e.code === 'ENOENT' || e.code === 'ENOTDIR') stop(`there is no folder ${dir} to serve (make web builds it)`);
    stop(`cannot serve ${dir} on port ${port}: ${e.message}`);
  }
}

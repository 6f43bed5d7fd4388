'use strict';
// The v2 reference wallet's own process. The network guard goes in before the client is loaded, and
// an unhandled rejection (the client's unawaited checks of a malformed proposal raise them) is logged
// and counted instead of ending the process. Started by wallet/index.js with:
//   VEYRA_RELAY_URL, VEYRA_WALLET_STATE (storage dir), VEYRA_WALLET_ACCOUNT, VEYRA_WALLET_BASE (icon host).
// Reports {port} to the parent over IPC once it serves /open and /admin on 127.0.0.1.
const guard = require('./guard').install();

process.env.DISABLE_GLOBAL_CORE = 'true';
process.env.IS_VITEST = 'true';

const H = require('../gateway/http');
const { V2Wallet, BadCommand } = require('./v2');

const log = (...a) => console.log('[wallet v2]', ...a);
const rejections = { count: 0, last: [] };
process.on('unhandledRejection', (reason) => {
  const text = String((reason && reason.message) || reason).slice(0, 300);
  rejections.count += 1;
  rejections.last.push({ at: Date.now(), reason: text });
  if (rejections.last.length > 20) rejections.last.shift();
  log(`unhandled rejection (kept running): ${text}`);
});

async function main() {
  const wallet = new V2Wallet({
    relayUrl: process.env.VEYRA_RELAY_URL,
    storageDir: process.env.VEYRA_WALLET_STATE,
    account: process.env.VEYRA_WALLET_ACCOUNT,
    base: process.env.VEYRA_WALLET_BASE || '',
    log,
  });
  await wallet.init();

  const commands = {
    mode: (b) => wallet.setMode(b),
    delay: (b) => wallet.setDelay(b),
    refuse: (b) => wallet.refuse(b),
    chain: (b) => wallet.changeChain(b),
    account: (b) => wallet.changeAccount(b),
    end: (b) => wallet.end(b),
    drop: () => wallet.drop(),
    reset: () => wallet.reset(),
  };
  const server = H.createServer(async (req, res) => {
    const url = new URL(req.url, 'http://127.0.0.1');
    try {
      if (url.pathname === '/open') {
        if (req.method !== 'POST') throw new H.HttpError(405, 'POST {"uri": "wc:...@2?..."} to /open');
        const body = H.parseObject(await H.readBody(req, 16 * 1024));
        if (typeof body.uri !== 'string') throw new H.HttpError(400, 'body {"uri": ...} needs a text');
        H.sendJson(res, 200, await wallet.open(body.uri.trim()));
        return;
      }
      const cmd = url.pathname.startsWith('/admin/') ? url.pathname.slice(7) : null;
      if (cmd === 'state' && req.method === 'GET') {
        H.sendJson(res, 200, wallet.state({ unhandledRejections: rejections, refused: guard.refused }));
        return;
      }
      if (!cmd || !commands[cmd]) throw new H.HttpError(404, 'not found');
      if (req.method !== 'POST') throw new H.HttpError(405, 'admin commands are POSTs');
      const body = H.parseObject(await H.readBody(req));
      H.sendJson(res, 200, await commands[cmd](body));
    } catch (e) {
      if (e instanceof BadCommand) throw new H.HttpError(400, e.message);
      if (e instanceof H.HttpError) throw e;
      // The client's own refusals (no such session, an event the session does not allow, ...).
      throw new H.HttpError(409, e.message);
    }
  }, log);
  const port = await H.listen(server);
  const stop = async () => {
    await wallet.close();
    await H.close(server);
    process.exit(0);
  };
  process.on('SIGTERM', stop);
  process.on('SIGINT', stop);
  process.on('disconnect', stop); // the parent went away
  if (process.send) process.send({ port });
  log(`serving on 127.0.0.1:${port}, relay ${wallet.relayUrl}`);
}

main().catch((e) => {
  console.error('[wallet v2] cannot start:', e.stack || e.message);
  process.exit(1);
});

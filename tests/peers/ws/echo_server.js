'use strict';
// WebSocket echo peer for the transport tests. Listens on 127.0.0.1 at a port
// the OS picks, prints "port <n>" on stdout, and echoes every message with its
// own type. A few text commands make it do what an echo cannot:
//   "cmd:close:<code>:<reason>"  close the connection from the server side
//   "cmd:ping:<payload>"         send a ping; the pong is reported as "pong:<payload>"
//   "cmd:frag:<a>|<b>|<c>"       send one text message in three fragments
//   "cmd:fragbin:<n>"            send n bytes (0,1,2,...) as one binary message in 4 fragments
//   "cmd:big:<n>"                send n bytes (i % 251) as one binary message
//   "cmd:protocol"               answer with "protocol:<selected subprotocol>"
// Events the tests want to see after the fact go to stdout: "closed <code> <reason>".
// It exits when its stdin closes, so a dying test run never leaves it behind.
const { WebSocketServer } = require('ws');

const wss = new WebSocketServer({
  host: '127.0.0.1',
  port: 0,
  maxPayload: 64 * 1024 * 1024,
  handleProtocols: (protocols) => (protocols.size ? protocols.values().next().value : false),
});

function pattern(n, mod) {
  const b = Buffer.alloc(n);
  for (let i = 0; i < n; i++) b[i] = i % mod;
  return b;
}

wss.on('connection', (ws) => {
  ws.on('message', (data, isBinary) => {
    if (!isBinary) {
      const text = data.toString('utf8');
      if (text.startsWith('cmd:')) {
        const rest = text.slice(4);
        const colon = rest.indexOf(':');
        const name = colon < 0 ? rest : rest.slice(0, colon);
        const arg = colon < 0 ? '' : rest.slice(colon + 1);
        switch (name) {
          case 'close': {
            const c = arg.indexOf(':');
            const code = Number(c < 0 ? arg : arg.slice(0, c));
            ws.close(code, c < 0 ? '' : arg.slice(c + 1));
            return;
          }
          case 'ping':
            ws.ping(Buffer.from(arg, 'utf8'));
            return;
          case 'frag': {
            const parts = arg.split('|');
            parts.forEach((p, i) => ws.send(p, { binary: false, fin: i === parts.length - 1 }));
            return;
          }
          case 'fragbin': {
            const all = pattern(Number(arg), 256);
            const q = Math.ceil(all.length / 4);
            for (let i = 0; i < 4; i++) {
              ws.send(all.subarray(i * q, Math.min(all.length, (i + 1) * q)), { binary: true, fin: i === 3 });
            }
            return;
          }
          case 'big':
            ws.send(pattern(Number(arg), 251), { binary: true });
            return;
          case 'protocol':
            ws.send('protocol:' + ws.protocol);
            return;
          default:
            break;
        }
      }
    }
    ws.send(data, { binary: isBinary });
  });
  ws.on('pong', (data) => ws.send('pong:' + data.toString('utf8')));
  ws.on('close', (code, reason) => {
    process.stdout.write(`closed ${code} ${reason.toString('utf8')}\n`);
  });
  ws.on('error', () => {});
});

wss.on('listening', () => {
  process.stdout.write(`port ${wss.address().port}\n`);
});

process.stdin.resume();
process.stdin.on('end', () => process.exit(0));
process.stdin.on('error', () => process.exit(0));

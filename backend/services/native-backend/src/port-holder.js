// Takes the service's port on 127.0.0.1 before the service's modules are loaded, so that whoever waits
// for the port (the desktop shell probes it every 500 ms) finds it taken at once. Connections made
// meanwhile wait, unread, until the service is ready and are then handed to it. Only node:net is loaded
// here, so the port is taken within milliseconds of the start.
import net from 'node:net';

/** Resolves with the holder once it listens on 127.0.0.1:port; rejects with the bind error. */
export function holdPort(port) {
  const waiting = [];
  const server = net.createServer({ pauseOnConnect: true }, (socket) => {
    waiting.push(socket);
    socket.once('close', () => {
      const at = waiting.indexOf(socket);
      if (at >= 0) waiting.splice(at, 1);
    });
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen({ port, host: '127.0.0.1', exclusive: true }, () => {
      server.off('error', reject);
      resolve({
        /**
         * Listen options that make an HTTP server take over the held socket itself: from then on it
         * accepts the connections, with no moment in which the port is free.
         */
        listenOptions: () => ({ handle: server._handle }),
        /** Hands the connections that waited to the HTTP server that now listens. */
        handOver(httpServer) {
          for (const socket of waiting.splice(0)) {
            httpServer.emit('connection', socket);
            socket.resume();
          }
        },
        /** Gives the port up: for a service that failed before it could take over. */
        release() {
          for (const socket of waiting.splice(0)) socket.destroy();
          server.close();
        },
      });
    });
  });
}

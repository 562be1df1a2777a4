// The command bridge in the page's own world: window.lumivaneInvoke(name, args)
// returns a promise that the program resolves with a JSON value or rejects with
// a text. Calls travel as DOM events to the relay in the bridge's private world.
(() => {
  if (window.lumivaneInvoke) return;
  const key = "@INVOKE_KEY@";
  const doc = document;
  const dispatch = EventTarget.prototype.dispatchEvent;
  const listen = EventTarget.prototype.addEventListener;
  const Event = CustomEvent;
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const pending = new Map();
  let next = 1;

  listen.call(doc, "lumivane:reply", (event) => {
    let reply;
    try {
      reply = parse(event.detail);
    } catch {
      return;
    }
    const call = pending.get(reply.id);
    if (!call) return;
    pending.delete(reply.id);
    if (reply.ok) {
      call.resolve(parse(reply.value));
    } else {
      call.reject(reply.value);
    }
  });

  const invoke = (name, args) =>
    new Promise((resolve, reject) => {
      const id = next++;
      const message = { id, key, cmd: String(name) };
      if (args instanceof ArrayBuffer || ArrayBuffer.isView(args)) {
        const view = args instanceof ArrayBuffer ? new Uint8Array(args)
                                                 : new Uint8Array(args.buffer, args.byteOffset, args.byteLength);
        message.bytes = Array.from(view);
      } else {
        message.args = args === undefined ? {} : args;
      }
      pending.set(id, { resolve, reject });
      dispatch.call(doc, new Event("lumivane:invoke", { detail: stringify(message) }));
    });

  Object.defineProperty(window, "lumivaneInvoke", { value: invoke, writable: false, configurable: false });
})();

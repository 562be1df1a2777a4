// The bridge's relay, in a script world of its own and in the top frame only:
// forwards the page's calls to the program and the program's answers back.
(() => {
  const post = (text) => window.webkit.messageHandlers.lumivane.postMessage(text);
  const answer = (id, ok, value) =>
    document.dispatchEvent(new CustomEvent("lumivane:reply", { detail: JSON.stringify({ id, ok, value }) }));

  // A long message goes in pieces of at most PIECE characters, "F" + first,
  // "M" + middle, "L" + last, each sent once the one before it is answered, so
  // that the program takes it in small steps and answers other calls between
  // them; the last piece's answer is the call's. One long message at a time.
  // A piece never ends between the two halves of a surrogate pair.
  const PIECE = 1 << 20;
  let sending = Promise.resolve();
  const send = (text) => {
    if (text.length <= PIECE) return post(text);
    let last;
    const sent = sending.then(async () => {
      for (let at = 0; ;) {
        let end = Math.min(at + PIECE, text.length);
        const unit = text.charCodeAt(end - 1);
        if (end < text.length && unit >= 0xd800 && unit <= 0xdbff) end--;
        const piece = (at === 0 ? "F" : end === text.length ? "L" : "M") + text.slice(at, end);
        if (end === text.length) {
          last = post(piece);
          return;
        }
        await post(piece);
        at = end;
      }
    });
    sending = sent.catch(() => {});
    return sent.then(() => last);
  };

  document.addEventListener("lumivane:invoke", (event) => {
    if (typeof event.detail !== "string") return;
    let id;
    try {
      id = JSON.parse(event.detail).id;
    } catch {
      return;
    }
    // The program answers with the reply's JSON text, or with {error: text}
    // for a rejection; WebKit itself may reject with an Error.
    send(event.detail).then(
      (value) => typeof value === "string" ? answer(id, true, value) : answer(id, false, String(value.error)),
      (error) => answer(id, false, error && error.message !== undefined ? error.message : String(error)));
  });
})();

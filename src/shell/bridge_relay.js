// The bridge's relay, in a script world of its own and in the top frame only:
// forwards the page's calls to the program and the program's answers back.
(() => {
  const post = (text) => window.webkit.messageHandlers.lumivane.postMessage(text);
  const answer = (id, ok, value) =>
    document.dispatchEvent(new CustomEvent("lumivane:reply", { detail: JSON.stringify({ id, ok, value }) }));

  document.addEventListener("lumivane:invoke", (event) => {
    if (typeof event.detail !== "string") return;
    let id;
    try {
      id = JSON.parse(event.detail).id;
    } catch {
      return;
    }
    post(event.detail).then(
      (value) => answer(id, true, value),
      (error) => answer(id, false, error && error.message !== undefined ? error.message : String(error)));
  });
})();

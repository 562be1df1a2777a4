// Links that would open a new window (target "_blank", or Ctrl or Shift held)
// open outside the program, in the system's default handler.
(() => {
  const schemes = new Set(["http:", "https:", "mailto:", "tel:"]);
  window.addEventListener("click", (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    const link = event.composedPath().find((node) => node instanceof HTMLAnchorElement || node instanceof HTMLAreaElement);
    if (!link || !link.href) return;
    if (!(link.target === "_blank" || event.ctrlKey || event.shiftKey)) return;
    let url;
    try {
      url = new URL(link.href, document.baseURI);
    } catch {
      return;
    }
    if (!schemes.has(url.protocol) || !window.lumivaneInvoke) return;
    event.preventDefault();
    window.lumivaneInvoke("plugin:opener|open_url", { url: url.href }).catch(() => {});
  });
})();

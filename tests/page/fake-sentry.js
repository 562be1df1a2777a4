// Stands in for the error-reporting SDK in the start page tests. It defines the
// SDK's global object with the two calls the page makes and hands every call to
// the binding that the test exposes.
window.Sentry = {
  init(options) {
    const tags = {};
    const scope = {
      setTag(key, value) {
        tags[key] = value;
      },
    };
    const returned = options.initialScope(scope);
    window.__lumivaneTestReport({
      call: "init",
      options: Object.keys(options).sort(),
      dsn: options.dsn,
      environment: options.environment,
      tags,
      returnsScope: returned === scope,
    });
  },
  captureException(value) {
    window.__lumivaneTestReport({
      call: "captureException",
      value: value instanceof Error ? { error: value.name, message: value.message } : value,
    });
  },
};

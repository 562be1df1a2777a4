"""Many page calls answered at once from the runtime's workers: every call is
answered, and every reply handle is released on the main thread (the client
is built with the thread checks on, which end it at once otherwise)."""

import unittest

from harness import Display, Home, eval_step, on_start_page, run_probe

CALLS = 3000

# Every fourth call is answered on the main thread, the others on the
# runtime's workers; the calls are all made before the first answer comes.
MANY_CALLS = f"""
const calls = [];
for (let i = 0; i < {CALLS}; i++) {{
  calls.push(i % 4 === 0 ? window.lumivaneInvoke('plugin:app|name', {{}})
                         : window.lumivaneInvoke('list_printers', {{}}));
}}
const settled = await Promise.allSettled(calls);
const names = settled.filter((s, i) => i % 4 === 0 && s.value === 'Lumivane').length;
const lists = settled.filter((s, i) => i % 4 !== 0 && s.status === 'fulfilled' && Array.isArray(s.value)).length;
return {{settled: settled.length, names, lists}};
"""


class BridgeReplies(unittest.TestCase):
    def test_many_calls_answered_from_many_workers(self):
        home = Home(None)
        self.addCleanup(home.cleanup)
        # No print server: the printer list is empty at once.
        no_cups = {"CUPS_SERVER": str(home.path / "no-cups.sock")}
        with Display() as display:
            code, results, stderr = run_probe(display, home, [
                *on_start_page(),
                eval_step(MANY_CALLS, "answers"),
                eval_step(MANY_CALLS, "answers_again"),
                {"do": "exit"},
            ], extra_env=no_cups)
        self.assertEqual(code, 0, stderr)
        expected = {"settled": CALLS, "names": CALLS // 4, "lists": CALLS - CALLS // 4}
        self.assertEqual(results["answers"], expected, stderr)
        self.assertEqual(results["answers_again"], expected, stderr)


if __name__ == "__main__":
    unittest.main()

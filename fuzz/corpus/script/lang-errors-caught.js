try { nope(); } catch (e) { m = e.message + e.line + e.col; }
try { x = "a" - 1; } catch (e) { n = e.message; }
try { eval("var y = 1"); } catch (e) { k = e.message; }
switch (m) { case 1: break; default: z = 2; }
